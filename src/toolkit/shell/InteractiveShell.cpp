// Start-up files for the operator's shell.
#include "toolkit/shell/InteractiveShell.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qel {
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 5> kPosixShells = {"sh", "dash", "ksh", "mksh", "ksh93"};

// A text inside single quotes for the shell.
std::string quoted(const std::string& text) {
  // Each single quote closes the quoted text, adds an escaped quote and reopens it, so it's
  // becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

// Functions for every spelling of EXIT but the built-in "exit" itself.
std::string exitFunctions() {
  std::string text;
  // Masks 0 to 14 give fifteen spellings: bit i set keeps letter i lower case, so mask 5 gives
  // "eXiT". Mask 15, the all-lower "exit", is left out, so the built-in stays as it is.
  for (int mask = 0; mask < 15; ++mask) {
    std::string name = "exit";
    for (int i = 0; i < 4; ++i) {
      if (!(mask & (1 << i))) name[i] = static_cast<char>(name[i] - 'a' + 'A');
    }
    text += name + "() { exit \"$@\"; }\n";
  }
  return text;
}

// Only an absolute path that can be executed is accepted, so a relative or empty $SHELL falls back
// to /bin/sh.
bool isExecutable(const char* path) { return path != nullptr && path[0] == '/' && access(path, X_OK) == 0; }

}  // namespace

std::optional<InteractiveShell> InteractiveShell::prepare(const char* shellVariable) {
  std::string pattern = (fs::temp_directory_path() / "qel-shell-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so after it succeeds pattern holds the name of the new
  // directory.
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  InteractiveShell shell;
  shell.privateDirectory_ = pattern;

  fs::path program = isExecutable(shellVariable) ? fs::path(shellVariable) : fs::path("/bin/sh");
  const std::string kind = program.filename().string();
  const bool bash = kind == "bash";
  bool posix = false;
  for (std::string_view name : kPosixShells) posix = posix || kind == name;
  // Only bash and the listed POSIX shells are kept. Anything else, such as a zsh path, is replaced
  // by /bin/sh, whose name is "sh" and is then handled as POSIX.
  if (!bash && !posix) program = "/bin/sh";

  const fs::path startup = shell.privateDirectory_ / "startup.sh";
  const fs::path returnFile = shell.privateDirectory_ / "directory";
  std::ofstream out(startup);
  if (bash) {
    out << "if [ -f \"$HOME/.bashrc\" ]; then . \"$HOME/.bashrc\"; fi\n";
  } else {
    // ENV goes back to the operator's own value, so that shells started
    // from this one do not read this file.
    out << "if [ -n \"$QEL_USER_ENV\" ]; then ENV=$QEL_USER_ENV; export ENV; eval \"qel_env=$ENV\"; "
           "if [ -r \"$qel_env\" ]; then . \"$qel_env\"; fi; unset qel_env; else unset ENV; fi\n"
           "unset QEL_USER_ENV\n";
  }
  out << exitFunctions();
  // The exit trap writes the physical working directory into the private file that finalDirectory
  // reads back. The path is quoted because the temporary directory may contain any character.
  out << "trap 'pwd -P > " << quoted(returnFile.string()) << "' EXIT\n";
  out.close();
  // The stream's state is checked after close, so a failed write or flush also gives nullopt. The
  // local object's destructor then removes the directory.
  if (!out) return std::nullopt;

  shell.program_ = program;
  if (bash) {
    shell.words_ = {program.string(), "--rcfile", startup.string(), "-i"};
  } else {
    shell.words_ = {program.string(), "-i"};
    const char* userEnv = std::getenv("ENV");
    // The operator's own ENV travels in QEL_USER_ENV, empty when unset. The start-up script then
    // restores ENV from it, or unsets ENV when it is empty.
    shell.environment_ = {"ENV=" + startup.string(), std::string("QEL_USER_ENV=") + (userEnv ? userEnv : "")};
  }
  return shell;
}

InteractiveShell::InteractiveShell(InteractiveShell&& other) noexcept
    : privateDirectory_(std::move(other.privateDirectory_)),
      program_(std::move(other.program_)),
      words_(std::move(other.words_)),
      environment_(std::move(other.environment_)) {
  // Emptying the moved-from path keeps its destructor from removing the directory that this object
  // now owns.
  other.privateDirectory_.clear();
}

InteractiveShell::~InteractiveShell() {
  if (privateDirectory_.empty()) return;
  std::error_code ignored;
  fs::remove_all(privateDirectory_, ignored);
}

std::optional<fs::path> InteractiveShell::finalDirectory() const {
  std::ifstream in(privateDirectory_ / "directory");
  std::string line;
  // Gives nullopt when the file is missing (the shell has not ended, or the trap did not run), is
  // empty, or does not hold an absolute path.
  if (!std::getline(in, line) || line.empty() || line.front() != '/') return std::nullopt;
  return fs::path(line);
}

}  // namespace qel
