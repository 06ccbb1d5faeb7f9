// Program lookup and a captured run through posix_spawn.
#include "scan/engine/HostPrograms.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "toolkit/host/UniqueFd.h"

// Declared so the child inherits this process's environment.
extern char** environ;

namespace qel::scan {
namespace fs = std::filesystem;

fs::path findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  // The sbin folders are appended after PATH, so entries on PATH win.
  folders += ":/usr/local/sbin:/usr/sbin:/sbin";
  std::stringstream list(folders);
  for (std::string folder; std::getline(list, folder, ':');) {
    // Empty entries are skipped rather than taken as the current directory.
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / name;
    std::error_code error;
    // access(X_OK) also accepts searchable directories, hence the extra test.
    if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate, error)) return candidate;
  }
  return {};
}

Captured runCaptured(const fs::path& program, const std::vector<std::string>& arguments) {
  Captured result;
  int pipeFds[2];
  // Both ends are close-on-exec; the child gets the write end only through the dup2 onto 1 and 2,
  // which clears that flag.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  UniqueFd readEnd(pipeFds[0]);
  UniqueFd writeEnd(pipeFds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 2);

  std::vector<std::string> words{program.filename().string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Points into words, which outlives the spawn; the trailing null ends argv.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must close, or read below would never see end of file.
  writeEnd.reset();
  if (spawned != 0) return result;

  char buffer[4096];
  // The pipe is drained before waitpid, so a child that fills it cannot deadlock.
  for (;;) {
    const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal leaves status at -1.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace qel::scan
