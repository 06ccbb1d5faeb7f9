// Every PKZIP failure leaves the archive exactly as it was (bytes, date,
// mode, no stray files), says why in one line and exits non-zero.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>

#include "ToolFixture.h"

namespace qel::ziptest {
namespace {

// Tests that every refused or failed PKZIP run leaves the archive and its folder as they were, and
// that a failure after the change stands is only a warning. Each fixture starts from an Info-ZIP
// archive of two members, a text file that is not an archive and a file to add.
// expectRefusedUnchanged takes a directory listing and an archive snapshot, runs PKZIP, then
// checks for a non-zero exit, a one-line reason and both records unchanged. Fault cases come from
// a read-only mode, /dev/full, strace syscall injection and a small tmpfs. noise gives seeded
// pseudo-random bytes that do not compress, so archive sizes stay predictable.
std::string noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

class PkzipFailureTest : public ToolFixture {
 protected:
  void SetUp() override {
    put("readme.txt", "Read me first.\r\n");
    put("docs/manual.doc", std::string(3000, 'm'));
    infoZip("game.zip", {"readme.txt", "docs"});
    put("notzip.zip", "This is a text file, not an archive.\r\n");
    put("bbsad.txt", "Call us!\r\n");
  }

  // The listing of work() is taken before the run so that a stray temporary or output file left by
  // the failure shows up as a difference. The snapshot covers the archive itself, even for a
  // missing archive, which must stay missing.
  void expectRefusedUnchanged(const std::string& what, const std::vector<std::string>& args, const std::string& archive,
                              const std::string& input = "") {
    const std::vector<std::string> before = entries(work());
    const Snapshot old = snapshot(work() / archive);
    const RunResult result = pkzip(args, input);
    EXPECT_NE(result.status, 0) << what;
    EXPECT_EQ(lineCount(result.err), 1) << what << ": " << result.err;
    EXPECT_TRUE(snapshot(work() / archive) == old) << what;
    EXPECT_EQ(entries(work()), before) << what;
  }
};

TEST_F(PkzipFailureTest, EachFormRefusesWithoutChangingAnything) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* archive;
  } cases[] = {
      {"missing archive, add", {"-!ka", "nothere.zip", "bbsad.txt"}, "nothere.zip"},
      {"missing archive, delete", {"-!d", "nothere.zip", "QEL.PRO"}, "nothere.zip"},
      {"missing archive, comment", {"-!z", "nothere.zip"}, "nothere.zip"},
      {"missing archive, listing", {"-vb", "nothere.zip"}, "nothere.zip"},
      {"not a ZIP, add", {"-!a", "notzip.zip", "bbsad.txt"}, "notzip.zip"},
      {"not a ZIP, delete", {"-!kd", "notzip.zip", "QEL.PRO"}, "notzip.zip"},
      {"not a ZIP, comment", {"-!kz", "notzip.zip"}, "notzip.zip"},
      {"not a ZIP, plain delete", {"-d", "notzip.zip", "README.TXT"}, "notzip.zip"},
      {"file to add missing", {"-!ka", "game.zip", "nofile.txt"}, "game.zip"},
      {"deleting every member", {"-!d", "game.zip", "README.TXT", "docs/", "DOCS/MANUAL.DOC"}, "game.zip"},
      {"plain delete of a name that matches nothing", {"-d", "game.zip", "QEL.PRO"}, "game.zip"},
      {"unknown option", {"-x", "game.zip"}, "game.zip"},
  };
  // Every case runs with empty standard input.
  for (const auto& item : cases) expectRefusedUnchanged(item.what, item.args, item.archive);
}

TEST_F(PkzipFailureTest, ADamagedArchiveIsRefusedNamingItAndSayingItWasNotChanged) {
  // One byte of the first member's data flipped: its CRC no longer matches.
  std::fstream zip(work() / "game.zip", std::ios::in | std::ios::out | std::ios::binary);
  unsigned char header[30];
  zip.read(reinterpret_cast<char*>(header), sizeof header);
  // The fixed local header is 30 bytes, followed by the name (length in little-endian bytes 26–27)
  // and the extra field (length in bytes 28–29). So skip is the first byte of the first member's
  // data; for example, a 10-byte name and no extra field give 40.
  const int skip = 30 + (header[26] | header[27] << 8) + (header[28] | header[29] << 8);
  zip.seekg(skip);
  // XOR with 0x55 always changes the byte, so the stored CRC can no longer match.
  const char byte = static_cast<char>(zip.get() ^ 0x55);
  // The stream is repositioned between the read and the write because an fstream needs a seek when
  // it switches from input to output.
  zip.seekp(skip);
  zip.put(byte);
  zip.close();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-!ka", "game.zip", "bbsad.txt"}, {"-!d", "game.zip", "QEL.PRO"}}) {
    expectRefusedUnchanged(args[0], args, "game.zip");
    // This works only because the refusal just checked left the archive unchanged: the second run
    // meets the same damage and gives the same message.
    const std::string said = pkzip(args).err;
    EXPECT_EQ(said.rfind("PKZIP: game.zip: ", 0), 0u) << said;
    EXPECT_NE(said.find("readme.txt: CRC error"), std::string::npos) << said;
    EXPECT_NE(said.find("not changed"), std::string::npos) << said;
  }
  // The key is loaded only once every member is found sound.
  EXPECT_FALSE(std::filesystem::exists(keyFile()));
}

TEST_F(PkzipFailureTest, AReadOnlyArchiveIsNeverChanged) {
  ASSERT_EQ(pkzip({"-!d", "game.zip", "QEL.PRO"}).status, 0);  // stamped, so -!z would take the in-place road
  // With mode 0444, every later case must fail without touching the bytes, date or mode.
  ASSERT_EQ(::chmod((work() / "game.zip").c_str(), 0444), 0);
  expectRefusedUnchanged("add", {"-!ka", "game.zip", "bbsad.txt"}, "game.zip");
  expectRefusedUnchanged("stamp", {"-!d", "game.zip", "QEL.PRO"}, "game.zip");
  expectRefusedUnchanged("comment", {"-!z", "game.zip"}, "game.zip", "New comment\r\n");
  expectRefusedUnchanged("delete", {"-d", "game.zip", "README.TXT"}, "game.zip");
}

// Standard output is written only once the change is made; when it fails
// then, the change stands, so PKZIP warns and still exits 0.
TEST_F(PkzipFailureTest, AFullStandardOutputAfterTheChangeIsAWarningNotAFailure) {
  const struct {
    const char* what;
    const char* command;
    const char* memberAfter;
  } cases[] = {
      {"add", "-!ka game.zip bbsad.txt", "BBSAD.TXT"},
      {"comment", "-!z game.zip < bbsad.txt", "BBSAD.TXT"},
      {"delete", "-d game.zip BBSAD.TXT", "readme.txt"},
  };
  ASSERT_EQ(pkzip({"-!f"}).status, 0);  // the key exists: its creation notice is not the warning
  for (const auto& item : cases) {
    const std::string before = readFile(work() / "game.zip");
    // The shell gets the command as one string, so "< bbsad.txt" becomes a redirection. "$0" is
    // the PKZIP path passed as the next argument. Every write to /dev/full fails with ENOSPC.
    const RunResult result = tool({"sh", "-c", "exec \"$0\" " + std::string(item.command) + " > /dev/full",
                                   toolPath("PKZIP").string()});
    EXPECT_EQ(result.status, 0) << item.what << ": " << result.err;
    EXPECT_EQ(lineCount(result.err), 1) << item.what << ": " << result.err;
    EXPECT_NE(result.err.find("warning"), std::string::npos) << item.what << ": " << result.err;
    // Different bytes show that the change stayed in place despite the failed output.
    EXPECT_NE(readFile(work() / "game.zip"), before) << item.what;
    EXPECT_NE(tool({"zipinfo", "-1", "game.zip"}).out.find(item.memberAfter), std::string::npos) << item.what;
  }
}

// What the host refuses along the way fails the change, naming the archive,
// and leaves it as it was: a date that cannot be kept (the change would
// otherwise stand with today's date) and a thread that cannot be started.
TEST_F(PkzipFailureTest, AFaultTheHostInjectsFailsTheChangeAndLeavesTheArchive) {
  const struct {
    const char* injected;
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {"utimensat:error=EPERM", {"-!ka", "game.zip", "bbsad.txt"}, "cannot keep the archive's date"},
      {"utimensat:error=EPERM", {"-!kz", "game.zip"}, "cannot keep the archive's date"},
      {"clone3:error=EAGAIN", {"-!ka", "game.zip", "news.txt"}, "cannot start copying the archive"},
  };
  put("news.txt", "New this week.\r\n");
  ASSERT_EQ(pkzip({"-!a", "game.zip", "bbsad.txt"}).status, 0);  // the key exists, and the comment changes in place
  // A copy of the fixture's environment, so the relaxed leak setting reaches only the traced runs.
  std::map<std::string, std::string> traced = environment;
  traced["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak check cannot work under ptrace
  for (const auto& item : cases) {
    // -f follows child processes and threads, -o /dev/null throws the trace away, and inject makes
    // the named syscall fail with the given errno.
    std::vector<std::string> argv = {"strace", "-f", "-o", "/dev/null", "-e", std::string("inject=") + item.injected,
                                     toolPath("PKZIP").string()};
    argv.insert(argv.end(), item.args.begin(), item.args.end());
    const std::vector<std::string> before = entries(work());
    const Snapshot old = snapshot(work() / "game.zip");
    // The input line is the comment text read by the -!kz case.
    const RunResult result = run(argv, work(), "Night Owl BBS\r\n", traced);
    // The exit status must be exactly 1, the failure status, not just any non-zero value.
    EXPECT_EQ(result.status, 1) << item.injected << ": " << result.err;
    EXPECT_NE(result.err.find("game.zip: " + std::string(item.said)), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("not changed"), std::string::npos) << result.err;
    EXPECT_TRUE(snapshot(work() / "game.zip") == old) << item.injected;
    EXPECT_EQ(entries(work()), before) << item.injected;
  }
}

// A full disk, for real: a small tmpfs. Mounting needs the superuser.
class PkzipDiskFullTest : public PkzipFailureTest {
 protected:
  void SetUp() override {
    PkzipFailureTest::SetUp();
    small_ = work() / "small";
    std::filesystem::create_directories(small_);
    // GTEST_SKIP in SetUp skips the test body. mounted_ then stays false, so TearDown does not try
    // to unmount.
    if (::mount("tmpfs", small_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs here (needs the superuser)";
    mounted_ = true;
  }
  void TearDown() override {
    // MNT_DETACH unmounts lazily, so the mount goes even if something still holds it.
    if (mounted_) ::umount2(small_.c_str(), MNT_DETACH);
  }
  std::uint64_t freeBytes() const {
    struct statvfs info {};
    ::statvfs(small_.c_str(), &info);
    // Blocks free to unprivileged users times the fragment size; for example, 40 blocks of 4096
    // bytes gives 163840.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  }

  std::filesystem::path small_;
  bool mounted_ = false;
};

TEST_F(PkzipDiskFullTest, NoRoomForTheRewriteOrALongerCommentLeavesTheArchiveAsItWas) {
  // 60000 random bytes barely compress, so the archive is far larger than the 16384 bytes left
  // free below.
  put("data.bin", noise(60000, 1));
  infoZip("small/game.zip", {"data.bin"});
  ASSERT_EQ(pkzip({"-!d", "small/game.zip", "QEL.PRO"}).status, 0);
  // Leave less room than a copy of the archive needs.
  put("small/filler", std::string(static_cast<std::size_t>(freeBytes() - 16384), 'f'));
  put("more.bin", noise(30000, 2));

  const std::vector<std::string> before = entries(small_);
  const Snapshot old = snapshot(work() / "small/game.zip");
  for (const auto& [what, args, input] :
       {std::tuple{"add", std::vector<std::string>{"-!ka", "small/game.zip", "more.bin"}, std::string()},
        std::tuple{"restamp", std::vector<std::string>{"-!d", "small/game.zip", "QEL.PRO"}, std::string()},
        std::tuple{"comment in place", std::vector<std::string>{"-!z", "small/game.zip"}, std::string(40000, 'c')}}) {
    const RunResult result = pkzip(args, input);
    EXPECT_NE(result.status, 0) << what;
    EXPECT_EQ(lineCount(result.err), 1) << what << ": " << result.err;
    EXPECT_NE(result.err.find("room"), std::string::npos) << what << ": " << result.err;
    EXPECT_TRUE(snapshot(work() / "small/game.zip") == old) << what;
    EXPECT_EQ(entries(small_), before) << what;
  }
  // The stamp made above must still verify after the three refused runs.
  EXPECT_EQ(verdict("small/game.zip").first, 0);
}

}  // namespace
}  // namespace qel::ziptest
