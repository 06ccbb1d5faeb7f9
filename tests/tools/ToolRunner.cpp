// Spawning programs with posix_spawn and capturing what they write.
#include "tools/ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Declared so that run can copy the current process environment, since posix_spawnp gets only the
// envp it is handed and inherits nothing on its own.
extern char** environ;

namespace qel::ziptest {

// mkdtemp replaces the six X's in place with a unique suffix and creates that directory; throwing
// on failure means no ScratchDir ever exists without its directory.
ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qel-tools-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps the destructor from throwing; a directory that cannot be removed
  // is simply left behind.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

RunResult run(const std::vector<std::string>& argv, const std::filesystem::path& directory, const std::string& input,
              const std::map<std::string, std::string>& environment) {
  // A private directory for the child's three standard streams, removed when run returns, after
  // out and err have been read back.
  ScratchDir io;
  writeFile(io / "in", input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, (io / "in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The change of directory happens in the child before exec, so relative names in argv and the
  // files the child writes resolve in directory.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

  // Inherited variables go into a map first so that a name also given in environment replaces the
  // inherited value instead of appearing twice; entries without '=' are dropped.
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : environment) merged[name] = value;
  std::vector<std::string> envText;
  for (const auto& [name, value] : merged) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp and argp point into envText and args, so neither vector may grow or be destroyed before
  // the spawn.
  for (std::string& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  RunResult result;
  // On a failed start, status stays -1 and out stays empty, so callers see a failure rather than a
  // silent success.
  if (spawned != 0) {
    result.err = "cannot start " + argv[0];
    return result;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL (9) gives
  // 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = readFile(io / "out");
  result.err = readFile(io / "err");
  return result;
}

std::filesystem::path toolPath(const std::string& name) { return std::filesystem::path(QEL_TOOLS_DIR) / name; }

// A missing or unreadable file yields an empty string rather than an error.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Snapshot snapshot(const std::filesystem::path& path) {
  Snapshot shot;
  shot.bytes = readFile(path);
  struct stat status {};
  // When stat fails, modified and mode stay zero, so two snapshots of a missing file compare
  // equal.
  if (::stat(path.c_str(), &status) == 0) {
    shot.modified = status.st_mtim;
    shot.mode = status.st_mode;
  }
  return shot;
}

std::vector<std::string> entries(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace qel::ziptest
