// The signing key as a setting: where it is found, created on first use with
// a private mode, never shown, refused when others can read it.
#include <sys/stat.h>

#include "ToolFixture.h"

namespace qel::ziptest {
namespace {

class SigningKeyTest : public ToolFixture {
 protected:
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");
    infoZip("game.zip", {"readme.txt"});
  }
  std::string shownFingerprint() const {
    const std::string out = pkzip({"-!f"}).out;
    const auto at = out.find("Fingerprint: ");
    return at == std::string::npos ? std::string() : out.substr(at + 13, 39);
  }
};

TEST_F(SigningKeyTest, FirstStampCreatesAPrivateKeyAndSaysWhereAndTheSecretIsNeverShown) {
  const RunResult first = pkzip({"-!d", "game.zip", "QEL.PRO"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.err.find(keyFile().string()), std::string::npos) << first.err;
  struct stat status {};
  ASSERT_EQ(::stat(keyFile().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const RunResult second = pkzip({"-!d", "game.zip", "QEL.PRO"});
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "");  // the same key, found again
  const RunResult shown = pkzip({"-!f"});
  const RunResult tested = pkunzip({"-t", "game.zip"});
  EXPECT_NE(tested.out.find(shownFingerprint()), std::string::npos);
  EXPECT_NE(shown.out.find("Night Owl BBS"), std::string::npos);

  const std::string key = readFile(keyFile());
  const std::string secret = key.substr(key.find('\n') + 1, 64);
  ASSERT_EQ(secret.size(), 64u);
  for (const RunResult* result : {&first, &second, &shown, &tested}) {
    EXPECT_EQ(result->out.find(secret), std::string::npos);
    EXPECT_EQ(result->err.find(secret), std::string::npos);
  }
  EXPECT_EQ(readFile(work() / "game.zip").find(secret), std::string::npos);
}

TEST_F(SigningKeyTest, AKeyFileOthersCanReadIsRefusedAndTheArchiveLeftAlone) {
  ASSERT_EQ(pkzip({"-!f"}).status, 0);
  ASSERT_EQ(::chmod(keyFile().c_str(), 0644), 0);
  const Snapshot before = snapshot(work() / "game.zip");
  const RunResult refused = pkzip({"-!d", "game.zip", "QEL.PRO"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("chmod 600"), std::string::npos) << refused.err;
  EXPECT_TRUE(snapshot(work() / "game.zip") == before);
}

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
  EXPECT_NE(verdict("game.zip").second.find("Midnight Express"), std::string::npos);

  // qel takes QEL_HOME as a DOS path too; the tools find the same key there.
  environment["QEL_HOME"] = dosPathOf(home);
  EXPECT_EQ(pkzip({"-!f"}).out, shown.out);
}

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
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const RunResult shown = pkzip({"-!f"});
  ASSERT_EQ(shown.status, 0) << shown.err;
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
