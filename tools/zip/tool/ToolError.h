// How a tool gives up: a one-line reason and the exit status to end with.
#pragma once

#include <stdexcept>
#include <string>

namespace qel::zip {

// Exit statuses the tools document.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitMarkMissing = 3;
inline constexpr int kExitMarkBroken = 4;

class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& reason, int status = kExitFailure)
      : std::runtime_error(reason), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// The refusal of an archive that other ZIP readers would read differently
// (other members, other names): the mark could not vouch for what they
// extract, so every tool treats it as a broken mark.
inline ToolError misleadingArchive(const std::string& label, const std::string& reason) {
  return ToolError(label + ": authenticity mark is BROKEN: " + reason, kExitMarkBroken);
}

// strerror for an errno value, as a std::string.
std::string systemText(int error);

}  // namespace qel::zip
