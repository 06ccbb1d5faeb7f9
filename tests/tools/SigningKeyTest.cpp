// The signing key as a setting: where it is found, created on first use with
// a private mode, never shown, refused when others can read it; shared only
// with the program directory's group, in a directory closed to others.
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <utility>
#include <vector>

#include "ToolFixture.h"

namespace qel::ziptest {
namespace {

// SetUp leaves readme.txt and an Info-ZIP game.zip in the work directory. The fixture's
// environment points QEL_SIGNING_KEY at keyFile(), so pkzip -!d stamps with that key and -!f shows
// it, and either one creates the key if it is missing.
class SigningKeyTest : public ToolFixture {
 protected:
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");
    infoZip("game.zip", {"readme.txt"});
  }
  // "Fingerprint: " is 13 characters long, so the 39 characters after it are taken. An empty
  // string is returned when the label is absent.
  std::string shownFingerprint() const {
    const std::string out = pkzip({"-!f"}).out;
    const auto at = out.find("Fingerprint: ");
    return at == std::string::npos ? std::string() : out.substr(at + 13, 39);
  }
};

TEST_F(SigningKeyTest, FirstStampCreatesAPrivateKeyAndSaysWhereAndTheSecretIsNeverShown) {
  const RunResult first = pkzip({"-!d", "game.zip", "QEL.PRO"});
  ASSERT_EQ(first.status, 0) << first.err;
  // The first stamp creates the key and names its path on standard error. The key file's mode must
  // be exactly 0600.
  EXPECT_NE(first.err.find(keyFile().string()), std::string::npos) << first.err;
  struct stat status {};
  ASSERT_EQ(::stat(keyFile().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const RunResult second = pkzip({"-!d", "game.zip", "QEL.PRO"});
  ASSERT_EQ(second.status, 0);
  // The key now exists, so nothing is said about creating one.
  EXPECT_EQ(second.err, "");  // the same key, found again
  const RunResult shown = pkzip({"-!f"});
  const RunResult tested = pkunzip({"-t", "game.zip"});
  // PKUNZIP -t on the stamped archive prints the same fingerprint that -!f shows.
  EXPECT_NE(tested.out.find(shownFingerprint()), std::string::npos);
  EXPECT_NE(shown.out.find("Night Owl BBS"), std::string::npos);

  const std::string key = readFile(keyFile());
  // The secret is taken as the 64 characters after the key file's first line. The ASSERT makes
  // sure the file holds that many before the searches below.
  const std::string secret = key.substr(key.find('\n') + 1, 64);
  ASSERT_EQ(secret.size(), 64u);
  // The secret must appear in none of the four runs' output or error text, nor in the archive
  // bytes.
  for (const RunResult* result : {&first, &second, &shown, &tested}) {
    EXPECT_EQ(result->out.find(secret), std::string::npos);
    EXPECT_EQ(result->err.find(secret), std::string::npos);
  }
  EXPECT_EQ(readFile(work() / "game.zip").find(secret), std::string::npos);
}

TEST_F(SigningKeyTest, AKeyFileOthersCanReadIsRefusedAndTheArchiveLeftAlone) {
  // -!f creates the key first; chmod 0644 then lets others read it.
  ASSERT_EQ(pkzip({"-!f"}).status, 0);
  ASSERT_EQ(::chmod(keyFile().c_str(), 0644), 0);
  const Snapshot before = snapshot(work() / "game.zip");
  const RunResult refused = pkzip({"-!d", "game.zip", "QEL.PRO"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("chmod 600"), std::string::npos) << refused.err;
  // The refused stamp must leave the archive equal to its snapshot from before the run.
  EXPECT_TRUE(snapshot(work() / "game.zip") == before);
}

// A group other than the key directory's that this process may give a file:
// any for root, else one of its supplementary groups; -1 when there is none.
gid_t anotherGroup(gid_t own) {
  // Root may give a file any group, so one of two fixed ids is picked, whichever differs from own.
  if (::geteuid() == 0) return own == 65534 ? 65533 : 65534;
  // getgroups(0, nullptr) returns the count. The second call fills the vector, and resize trims it
  // to the count actually returned.
  std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)) + 1);
  groups.resize(static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
  for (const gid_t group : groups)
    if (group != own) return group;
  // -1 tells the caller that no other group exists, and it then skips that case.
  return static_cast<gid_t>(-1);
}

TEST_F(SigningKeyTest, OnlyTheProgramDirectorysGroupMayShareTheKeyAndOnlyInADirectoryClosedToOthers) {
  ASSERT_EQ(pkzip({"-!f"}).status, 0);
  const std::filesystem::path directory = keyFile().parent_path();
  struct stat home {};
  ASSERT_EQ(::stat(directory.c_str(), &home), 0);
  const gid_t other = anotherGroup(home.st_gid);
  struct Case {
    mode_t directoryMode;
    mode_t keyMode;
    bool keyInAnotherGroup;
    bool accepted;
  };
  // Accepted: owner-only 0700/0600, and a group directory closed to others with a key that only
  // the group may read (0640, 0440). Refused: a key in another group, a directory others can enter
  // or read, a group-writable key, and a key that others can read.
  const Case cases[] = {
      {0700, 0600, false, true},  {02770, 0640, false, true}, {0750, 0440, false, true},
      {0750, 0640, true, false},  {0755, 0640, false, false}, {0751, 0640, false, false},
      {0750, 0660, false, false}, {0750, 0644, false, false}, {0750, 0604, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "directory " << c.directoryMode << ", key " << c.keyMode
                                    << (c.keyInAnotherGroup ? " in another group" : ""));
    // Without a second group the case is skipped with a note instead of failing.
    if (c.keyInAnotherGroup && other == static_cast<gid_t>(-1)) {
      std::cout << "note: no second group to give the key, case skipped\n";
      continue;
    }
    // A uid of -1 leaves the owner unchanged. Every case sets the group and both modes, so no case
    // depends on the one before.
    ASSERT_EQ(::chown(keyFile().c_str(), static_cast<uid_t>(-1), c.keyInAnotherGroup ? other : home.st_gid), 0);
    ASSERT_EQ(::chmod(directory.c_str(), c.directoryMode), 0);
    ASSERT_EQ(::chmod(keyFile().c_str(), c.keyMode), 0);
    const RunResult shown = pkzip({"-!f"});
    EXPECT_EQ(shown.status == 0, c.accepted) << shown.err;
    // Each refusal names the owner-only fix, the accepted group mode, the directory and the fix
    // for the directory.
    if (!c.accepted) {
      // The refusal says exactly which set-ups are accepted.
      for (const char* advice : {"chmod 600", "0640", directory.c_str(), "chmod o-rwx"})
        EXPECT_NE(shown.err.find(advice), std::string::npos) << advice << " in " << shown.err;
    }
  }
  // Restores the owner-only directory mode after the cases changed it.
  ASSERT_EQ(::chmod(directory.c_str(), 0700), 0);
}

// A new key follows its directory: under 02770 or 0750 it gets mode 0640, under 0755 mode 0600. It
// always takes the directory's group, and standard error names the mode chosen.
TEST_F(SigningKeyTest, ANewKeyInABoardGroupDirectoryIsReadableByThatGroupOnly) {
  const std::filesystem::path directory = keyFile().parent_path();
  for (const auto& [directoryMode, keyMode] : {std::pair<mode_t, mode_t>{02770, 0640}, {0750, 0640}, {0755, 0600}}) {
    SCOPED_TRACE(testing::Message() << std::oct << "directory " << directoryMode);
    // Removing the key makes each -!f create a new one under the directory mode set next.
    std::filesystem::remove(keyFile());
    ASSERT_EQ(::chmod(directory.c_str(), directoryMode), 0);
    const RunResult made = pkzip({"-!f"});
    ASSERT_EQ(made.status, 0) << made.err;
    struct stat key {};
    struct stat home {};
    ASSERT_EQ(::stat(keyFile().c_str(), &key), 0);
    ASSERT_EQ(::stat(directory.c_str(), &home), 0);
    EXPECT_EQ(key.st_mode & 0777, keyMode);
    EXPECT_EQ(key.st_gid, home.st_gid);
    EXPECT_NE(made.err.find(keyMode == 0640 ? "mode 0640" : "mode 0600"), std::string::npos) << made.err;
  }
  ASSERT_EQ(::chmod(directory.c_str(), 0700), 0);
}

// With no key or board setting, QEL_HOME holds QELMARK.KEY and QELBOARD.TXT. Only the board file's
// first line is used, and its 0xB3 byte is shown as U+2502.
TEST_F(SigningKeyTest, WithoutSettingsTheProgramDirectoryHoldsKeyAndBoardName) {
  const std::filesystem::path home = work().parent_path() / "home";
  std::filesystem::create_directories(home);
  writeFile(home / "QELBOARD.TXT", "Midnight Express \xB3 Node 2\r\nignored\r\n");
  environment.erase("QEL_SIGNING_KEY");
  environment.erase("QEL_BOARD_NAME");
  environment["QEL_HOME"] = home.string();
  const RunResult shown = pkzip({"-!f"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("Board:       Midnight Express \u2502 Node 2\n"), std::string::npos) << shown.out;
  EXPECT_TRUE(std::filesystem::exists(home / "QELMARK.KEY"));
  ASSERT_EQ(pkzip({"-!d", "game.zip", "QEL.PRO"}).status, 0);
  // The last line of PKUNZIP -t's verdict carries the board name that was stamped.
  EXPECT_NE(verdict("game.zip").second.find("Midnight Express"), std::string::npos);

  // qel takes QEL_HOME as a DOS path too; the tools find the same key there.
  environment["QEL_HOME"] = dosPathOf(home);
  EXPECT_EQ(pkzip({"-!f"}).out, shown.out);
}

// Empty values count as unset. The key then goes to $XDG_CONFIG_HOME/qel, a directory with mode
// 0700.
TEST_F(SigningKeyTest, WithoutQelHomeTheKeyLivesInTheUsersConfigDirectory) {
  const std::filesystem::path config = work().parent_path() / "xdg";
  // Empty counts as unset, and overrides whatever the test run inherited.
  environment["QEL_SIGNING_KEY"] = "";
  environment["QEL_HOME"] = "";
  environment["XDG_CONFIG_HOME"] = config.string();
  const RunResult made = pkzip({"-!d", "game.zip", "QEL.PRO"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(config / "qel" / "QELMARK.KEY")) << made.err;
  EXPECT_EQ(std::filesystem::status(config / "qel").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // Without XDG_CONFIG_HOME the same rule falls back to ~/.config/qel.
  environment["XDG_CONFIG_HOME"] = "";
  // With XDG_CONFIG_HOME empty, the key goes to $HOME/.config/qel.
  environment["HOME"] = (work().parent_path() / "user").string();
  ASSERT_EQ(pkzip({"-!f"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(work().parent_path() / "user" / ".config" / "qel" / "QELMARK.KEY"));
}

TEST_F(SigningKeyTest, WithoutABoardNameEachRunSaysSoOnceAndHowToSetOne) {
  const std::filesystem::path home = work().parent_path() / "nameless";
  std::filesystem::create_directories(home);
  environment.erase("QEL_BOARD_NAME");
  environment["QEL_HOME"] = home.string();
  environment["QEL_SIGNING_KEY"] = (home / "NEW.KEY").string();
  const auto times = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search moves on by one character, so overlapping matches are counted too.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const RunResult shown = pkzip({"-!f"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // The new-key message comes first on standard error, before the board-name notice.
  EXPECT_EQ(shown.err.rfind("PKZIP: created a new signing key in ", 0), 0u) << shown.err;
  EXPECT_EQ(times(shown.err, "PKZIP: no board name is set"), 1u) << shown.err;
  EXPECT_NE(shown.err.find("QEL_BOARD_NAME"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find((home / "QELBOARD.TXT").string()), std::string::npos) << shown.err;
  const RunResult stamped = pkzip({"-!d", "game.zip", "QEL.PRO"});
  ASSERT_EQ(stamped.status, 0) << stamped.err;
  EXPECT_EQ(times(stamped.err, "PKZIP: no board name is set"), 1u) << stamped.err;

  writeFile(home / "QELBOARD.TXT", "Night Owl BBS\r\n");
  EXPECT_EQ(pkzip({"-!d", "game.zip", "QEL.PRO"}).err, "");
}

}  // namespace
}  // namespace qel::ziptest
