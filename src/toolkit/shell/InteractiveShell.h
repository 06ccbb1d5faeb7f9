// How the operator's own shell is started for the shell command, so that
// typing EXIT in any case leaves it, as QEL's prompt promises, and the
// directory it ends in comes back to QEL.
//
// bash gets an --rcfile that first reads the operator's ~/.bashrc; the POSIX
// shells (sh, dash, ksh, mksh) get the same through ENV, after the
// operator's own ENV file. Both define the fifteen spellings of EXIT other
// than "exit" as functions that exit, and an exit trap that writes the final
// directory into a private temporary file. Any other $SHELL (or none) is
// replaced by /bin/sh, which is equipped the same way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qel {

class InteractiveShell {
 public:
  // Prepares the start-up file for the given $SHELL value (may be null);
  // nullopt when no private temporary directory can be made.
  static std::optional<InteractiveShell> prepare(const char* shellVariable);

  InteractiveShell(InteractiveShell&& other) noexcept;
  InteractiveShell& operator=(InteractiveShell&&) = delete;
  InteractiveShell(const InteractiveShell&) = delete;
  InteractiveShell& operator=(const InteractiveShell&) = delete;
  ~InteractiveShell();

  const std::filesystem::path& program() const { return program_; }
  const std::vector<std::string>& words() const { return words_; }
  // Variables to set in the shell's environment ("NAME=value").
  const std::vector<std::string>& environment() const { return environment_; }
  // The directory the shell ended in, once it has ended.
  std::optional<std::filesystem::path> finalDirectory() const;

 private:
  InteractiveShell() = default;

  std::filesystem::path privateDirectory_;
  std::filesystem::path program_;
  std::vector<std::string> words_;
  std::vector<std::string> environment_;
};

}  // namespace qel
