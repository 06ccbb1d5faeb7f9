// Child processes started with posix_spawn.
#include "toolkit/shell/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "toolkit/shell/Shell.h"

// The process's own environment, read by environmentWith.
extern char** environ;

namespace qel {
namespace {

// Builds a null-terminated pointer array for argv or envp. The pointers point into texts, so they
// are valid only while texts lives unchanged. The const_cast is needed because posix_spawn takes
// char* const[].
std::vector<char*> pointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// A signal death maps above kStatusSignalBase, e.g. signal 9 gives kStatusSignalBase + 9. A status
// that is neither an exit nor a signal gives kStatusNotStarted.
int statusOf(int waitStatus, int& signal) {
  signal = 0;
  if (WIFSIGNALED(waitStatus)) {
    signal = WTERMSIG(waitStatus);
    return kStatusSignalBase + signal;
  }
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : kStatusNotStarted;
}

// Destroys both spawn objects on every return path of startChild. It is not copyable, so neither
// can be destroyed twice.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

pid_t startChild(const std::filesystem::path& program, const std::vector<std::string>& words,
                 const std::vector<std::string>& environment, ChildStreams streams) {
  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, streams.input, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, streams.output, 1);
  posix_spawn_file_actions_adddup2(&setup.actions, streams.error, 2);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  // Ignored dispositions survive exec, so each signal is reset to default and the mask is emptied.
  // Without this, the SIGINT and SIGQUIT that QEL ignores while a child runs would stay ignored in
  // the child.
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (streams.ownSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&setup.attributes, flags);
  std::vector<char*> argv = pointersTo(words);
  std::vector<char*> envp = pointersTo(environment);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
  // posix_spawn returns its error number instead of setting errno. Negating it keeps it apart from
  // a real pid, e.g. -ENOENT for a missing program.
  return error == 0 ? pid : -error;
}

// Each inherited entry whose name matches an override's name is dropped, and the overrides are
// appended in their own order. For example, PATH=/a with override PATH=/b yields PATH=/b at the
// end. An entry without '=' counts its whole text as the name.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const std::string& override : overrides) replaced = replaced || override.substr(0, override.find('=')) == name;
    if (!replaced) result.push_back(text);
  }
  result.insert(result.end(), overrides.begin(), overrides.end());
  return result;
}

int waitForChild(pid_t pid, int& signal) {
  int waitStatus = 0;
  // Retries when a signal interrupts the wait. Any other failure reports kStatusNotStarted with
  // signal cleared.
  while (waitpid(pid, &waitStatus, 0) < 0) {
    if (errno != EINTR) {
      signal = 0;
      return kStatusNotStarted;
    }
  }
  return statusOf(waitStatus, signal);
}

bool childEnded(pid_t pid, int& status, int& signal) {
  int waitStatus = 0;
  // 0 (still running) and -1 (error) both return false and leave status and signal untouched.
  if (waitpid(pid, &waitStatus, WNOHANG) != pid) return false;
  status = statusOf(waitStatus, signal);
  return true;
}

}  // namespace qel
