// Running the shipped programs and the outside tools that check them, each
// test in a scratch directory of its own with its own signing key.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qel::ziptest {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// A scratch directory, removed with everything in it afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Runs argv[0] (found on PATH unless it holds a '/') in directory with the
// given bytes as standard input (a file, so it can seek) and extra
// environment variables; captures standard output and error.
RunResult run(const std::vector<std::string>& argv, const std::filesystem::path& directory,
              const std::string& input = "", const std::map<std::string, std::string>& environment = {});

std::filesystem::path toolPath(const std::string& name);  // in QEL's tools directory

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Bytes and modification time, for "left exactly as it was".
struct Snapshot {
  std::string bytes;
  struct timespec modified {};
  mode_t mode = 0;
  bool operator==(const Snapshot& other) const {
    return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && mode == other.mode;
  }
};
Snapshot snapshot(const std::filesystem::path& path);

// Sorted names of a directory's entries.
std::vector<std::string> entries(const std::filesystem::path& directory);

// Count of lines in a text.
int lineCount(const std::string& text);

}  // namespace qel::ziptest
