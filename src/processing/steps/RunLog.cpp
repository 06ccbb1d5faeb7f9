// Appending a run's block to QEL.LOG.
#include "processing/steps/RunLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "toolkit/dos/DosText.h"
#include "toolkit/host/UniqueFd.h"
#include "toolkit/host/WriteAll.h"

namespace qel {
namespace {

// Every line of a program's message, indented under its command.
std::string indented(std::string_view message) {
  std::string text;
  for (const std::string_view line : dos::textLines(message)) {
    if (!line.empty()) text += "    " + std::string(line) + "\n";
  }
  return text;
}

}  // namespace

RunLog::RunLog(const DosFs& fs, const std::string& logPath, std::string_view timeStamp,
               std::string_view workDirectory, std::string_view activity, Writes writes)
    : fs_(&fs), path_(logPath), writes_(writes) {
  append("=== QEL " + std::string(activity) + " " + std::string(timeStamp) + "\nWork directory: " +
         std::string(workDirectory) + "\n");
}

void RunLog::command(std::string_view commandLine, int status, std::string_view message) {
  std::string text = std::string(commandLine) + "\n  exit status " + std::to_string(status) + "\n";
  if (status != 0) text += indented(message);
  append(text);
}

void RunLog::line(std::string_view text) { append(std::string(text) + "\n"); }

void RunLog::lines(std::string_view text) {
  if (!text.empty()) append(std::string(text));
}

RunLog RunLog::keptForOwner() {
  RunLog log;
  log.writes_ = Writes::WholeBlock;
  return log;
}

RunLog::~RunLog() { finish(); }

RunLog::RunLog(RunLog&& other) noexcept
    : fs_(std::exchange(other.fs_, nullptr)),
      path_(std::move(other.path_)),
      host_(std::move(other.host_)),
      healthy_(other.healthy_),
      writes_(other.writes_),
      kept_(std::exchange(other.kept_, {})) {}

RunLog& RunLog::operator=(RunLog&& other) noexcept {
  if (this != &other) {
    finish();
    fs_ = std::exchange(other.fs_, nullptr);
    path_ = std::move(other.path_);
    host_ = std::move(other.host_);
    healthy_ = other.healthy_;
    writes_ = other.writes_;
    kept_ = std::exchange(other.kept_, {});
  }
  return *this;
}

void RunLog::finish() {
  if (kept_.empty()) return;
  write(kept_);
  kept_.clear();
}

void RunLog::append(const std::string& text) {
  if (writes_ == Writes::WholeBlock) {
    kept_ += text;
    return;
  }
  write(text);
}

void RunLog::write(const std::string& text) {
  if (fs_ == nullptr || path_.empty() || !healthy_) return;
  // The program directory is fixed for the run: its host path is looked up
  // once, not at every line (a lookup reads the directory).
  if (host_.empty() && fs_->drives().resolveNew(path_, host_) != 0) {
    healthy_ = false;
    return;
  }
  // One append under an exclusive lock: another QEL writing its block at
  // the same moment waits, so that the two never mix.
  const UniqueFd out(::open(host_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644));
  if (!out) {
    healthy_ = false;
    return;
  }
  while (::flock(out.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  if (!host::writeAll(out.get(), text)) healthy_ = false;
}

std::string localTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace qel
