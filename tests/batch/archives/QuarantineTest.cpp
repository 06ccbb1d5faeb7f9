// Moving an archive into quarantine: the directory made private when
// missing, a taken name never overwritten, bytes, mode and date kept, also
// across file systems.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "batch/archives/Quarantine.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A missing file gives an empty string.
std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes, then sets both the access time and the modification time to `modified`
// seconds, so a test can tell whether the date was kept.
void put(const fs::path& path, const std::string& bytes, time_t modified) {
  std::ofstream(path, std::ios::binary) << bytes;
  // Entry 0 is the access time and entry 1 the modification time, both with zero nanoseconds.
  const struct timespec times[2] = {{modified, 0}, {modified, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A directory made for one test below parent, removed afterwards.
class TempDirectory {
 public:
  // mkdtemp rewrites the XXXXXX in place with unique characters and creates the directory with
  // mode 0700; it throws if that fails.
  explicit TempDirectory(const fs::path& parent = fs::temp_directory_path()) {
    std::string pattern = (parent / "qel-quarantine-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The error_code overload keeps the destructor from throwing when removal fails.
  ~TempDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would remove the same directory twice.
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Quarantine : ::testing::Test {
  // `top` is built before this body runs, so its path already exists here.
  Quarantine() { fs::create_directories(top.path() / "files"); }
  fs::path file(const std::string& name) const { return top.path() / "files" / name; }
  TempDirectory top;
};

TEST_F(Quarantine, TakenNamesGetANumberAndNothingIsOverwritten) {
  // Neither "deep" nor "quarantine" exists yet, so the move has to create both levels.
  const fs::path quarantine = top.path() / "deep" / "quarantine";
  put(file("EICAR.ZIP"), "first", 700000000);
  ASSERT_EQ(::chmod(file("EICAR.ZIP").c_str(), 0640), 0);
  const QuarantineMove first = moveToQuarantine(file("EICAR.ZIP"), quarantine);
  EXPECT_EQ(first.problem, "");
  EXPECT_EQ(first.movedTo, quarantine / "EICAR.ZIP");
  // Exactly owner_all (0700) means the directory it made is private.
  EXPECT_EQ(fs::status(quarantine).permissions(), fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(file("EICAR.ZIP")));

  put(file("EICAR.ZIP"), "second", 700000000);
  // With EICAR.ZIP and EICAR.1.ZIP both taken, the next move has to skip to EICAR.2.ZIP and leave
  // the other two untouched.
  put(quarantine / "EICAR.1.ZIP", "someone else's", 1);
  const QuarantineMove second = moveToQuarantine(file("EICAR.ZIP"), quarantine);
  EXPECT_EQ(second.movedTo, quarantine / "EICAR.2.ZIP");
  EXPECT_EQ(bytesOf(quarantine / "EICAR.ZIP"), "first");
  EXPECT_EQ(bytesOf(quarantine / "EICAR.1.ZIP"), "someone else's");
  EXPECT_EQ(bytesOf(quarantine / "EICAR.2.ZIP"), "second");
  // The first archive's date and mode are still checked after the second move has run.
  struct stat moved {};
  ASSERT_EQ(::stat((quarantine / "EICAR.ZIP").c_str(), &moved), 0);
  EXPECT_EQ(moved.st_mtime, 700000000);
  // The 07777 mask keeps the permission and special bits and drops the file-type bits.
  EXPECT_EQ(moved.st_mode & 07777, 0640u);
}

TEST_F(Quarantine, AcrossFileSystemsTheArchiveIsCopiedThenRemoved) {
  struct stat here {};
  struct stat shm {};
  // Skips when /dev/shm is missing or shares a device with the temporary directory, since a plain
  // rename would then never cross file systems.
  if (::stat(top.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  TempDirectory other("/dev/shm");
  put(file("VIRUS.ZIP"), std::string(200000, 'v'), 700000000);
  const QuarantineMove move = moveToQuarantine(file("VIRUS.ZIP"), other.path() / "q");
  EXPECT_EQ(move.problem, "");
  EXPECT_EQ(bytesOf(other.path() / "q" / "VIRUS.ZIP"), std::string(200000, 'v'));
  struct stat moved {};
  ASSERT_EQ(::stat((other.path() / "q" / "VIRUS.ZIP").c_str(), &moved), 0);
  EXPECT_EQ(moved.st_mtime, 700000000);
  EXPECT_FALSE(fs::exists(file("VIRUS.ZIP")));
}

TEST_F(Quarantine, ADirectoryThatCannotBeMadeLeavesTheArchiveWhereItIs) {
  put(file("EICAR.ZIP"), "bytes", 700000000);
  // A regular file named "plain" makes "plain/q" impossible to create.
  put(top.path() / "plain", "a file, not a directory", 1);
  const QuarantineMove move = moveToQuarantine(file("EICAR.ZIP"), top.path() / "plain" / "q");
  // On failure movedTo stays empty, and the problem is matched by a substring so the rest of the
  // message may vary.
  EXPECT_TRUE(move.movedTo.empty());
  EXPECT_NE(move.problem.find("cannot make the quarantine directory"), std::string::npos) << move.problem;
  EXPECT_EQ(bytesOf(file("EICAR.ZIP")), "bytes");
}

}  // namespace
}  // namespace qel
