// Appending a run's block to QEL.LOG.
#include "processing/RunLog.h"

#include <ctime>
#include <fstream>

namespace qel {
namespace {

// Every line of a program's message, indented under its command.
std::string indented(std::string_view message) {
  // The message is split on '\n', a trailing '\r' is dropped from each piece, and empty lines are
  // skipped: "a\r\n\r\nb" becomes "    a\n    b\n".
  std::string text;
  std::size_t start = 0;
  while (start < message.size()) {
    std::size_t end = message.find('\n', start);
    if (end == std::string_view::npos) end = message.size();
    std::string_view piece = message.substr(start, end - start);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (!piece.empty()) text += "    " + std::string(piece) + "\n";
    start = end + 1;
  }
  return text;
}

}  // namespace

RunLog::RunLog(const DosFs& fs, const std::string& logPath, std::string_view timeStamp,
               std::string_view workDirectory, std::string_view activity)
    : fs_(&fs), path_(logPath) {
  // The header is appended at once, so the block exists even if no command follows.
  append("=== QEL " + std::string(activity) + " " + std::string(timeStamp) + "\nWork directory: " +
         std::string(workDirectory) + "\n");
}

void RunLog::command(std::string_view commandLine, int status, std::string_view message) {
  std::string text = std::string(commandLine) + "\n  exit status " + std::to_string(status) + "\n";
  // The program's message is kept only for a nonzero exit status.
  if (status != 0) text += indented(message);
  append(text);
}

void RunLog::line(std::string_view text) { append(std::string(text) + "\n"); }

void RunLog::append(const std::string& text) {
  // A default-built log has no file system and writes nothing. After the first failed write
  // healthy_ stays false, so every later line is skipped.
  if (fs_ == nullptr || path_.empty() || !healthy_) return;
  std::filesystem::path host;
  // The DOS path is resolved to a host path again on every append; a nonzero result marks the log
  // unhealthy.
  if (fs_->drives().resolveNew(path_, host) != 0) {
    healthy_ = false;
    return;
  }
  // The file is opened in append mode and flushed for each text, so every line is on disk before
  // the next step runs.
  std::ofstream out(host, std::ios::binary | std::ios::app);
  out << text;
  out.flush();
  healthy_ = static_cast<bool>(out);
}

std::string localTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // The format always yields 19 characters, well inside the 32-byte buffer.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace qel
