// Helpers for the SCAN tests: a private temporary folder and runtime folder
// per test, the EICAR test file assembled at run time, and a runner that
// starts the real SCAN and collects its output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace qel::testing {

namespace fs = std::filesystem;

inline const fs::path kScanProgram = fs::path(QEL_TOOLS_DIR) / "SCAN";
inline const fs::path kTestSignatures = fs::path(QEL_TOOLS_DIR) / "signatures";

// The EICAR anti-virus test file, put together here so that the file itself
// never lies in the repository.
inline std::string eicarText() {
  std::string text = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$";
  text += "EICAR-STANDARD-ANTIVIRUS-";
  text += "TEST-FILE!$H+H*";
  return text;
}

inline void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

inline ::testing::AssertionResult Contains(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << part << "\" not in:\n" << text;
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
  bool timedOut = false;
};

// Runs the program with the environment changed as given (an empty value
// removes the variable) and reads its output to the end. A process that
// leaves its output open behind it (a daemon that kept SCAN's pipes) shows
// as a time-out here.
inline ProgramRun runProgram(const fs::path& program, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& environment,
                             std::chrono::seconds limit = std::chrono::seconds(120)) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!environment.contains(text.substr(0, text.find('=')))) entries.push_back(text);
  }
  for (const auto& [name, value] : environment) {
    if (!value.empty()) entries.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words{program.filename().string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int outPipe[2];
  int errPipe[2];
  EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  ProgramRun run;
  std::string* sinks[] = {&run.out, &run.err};
  pollfd fds[] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (spawned == 0 && (fds[0].fd >= 0 || fds[1].fd >= 0)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      ::kill(child, SIGKILL);
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        fds[i].fd = -1;
      }
    }
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  int status = 0;
  if (spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  EXPECT_FALSE(run.timedOut) << "SCAN's output stayed open";
  return run;
}

// A temporary folder for one test, with its own runtime folder so that no
// two tests share a daemon; the daemon is stopped and everything removed at
// the end. Paths stay short: a Unix socket path is limited to 107 bytes.
class ScanSandbox {
 public:
  // The folder is drive D:, so SCAN names its files D:\...
  ScanSandbox() {
    char pattern[] = "/tmp/qel-scan-test-XXXXXX";
    root_ = ::mkdtemp(pattern);
    environment_ = {{"QEL_SCAN_RUNTIME_DIR", (root_ / "run").string()},
                    {"QEL_SCAN_DATABASE", kTestSignatures.string()},
                    {"QEL_SCAN_IDLE_SECONDS", "120"},
                    {"QEL_SCAN_ENGINE", ""},
                    {"QEL_SCAN_CLAMD_SOCKET", ""},
                    {"QEL_DRIVES", "D=" + root_.string()}};
  }
  ScanSandbox(const ScanSandbox&) = delete;
  ScanSandbox& operator=(const ScanSandbox&) = delete;
  ~ScanSandbox() {
    runProgram(kScanProgram, {"/STOP-DAEMON"}, environment_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const fs::path& root() const { return root_; }
  fs::path runtime() const { return root_ / "run"; }
  std::map<std::string, std::string>& environment() { return environment_; }

  ProgramRun scan(const std::vector<std::string>& arguments) const {
    return runProgram(kScanProgram, arguments, environment_);
  }
  // The usual QEL call: SCAN DIR /NOPAUSE /NOBREAK plus the given options.
  ProgramRun scanFolder(const fs::path& folder, std::vector<std::string> options = {}) const {
    options.insert(options.begin(), {folder.string(), "/NOPAUSE", "/NOBREAK"});
    return scan(options);
  }

 private:
  fs::path root_;
  std::map<std::string, std::string> environment_;
};

}  // namespace qel::testing
