// QEL.LOG: what a processing run did, for the sysop to read afterwards. One
// block per run, appended to the file in the program directory: the date and
// time, the work directory, every command line with its exit status (and,
// for a failure, what the program said), and the virus scan's findings.
// Each line is written when it happens, so a run that is cut short still
// leaves its beginning.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/dos/DosFs.h"

namespace qel {

class RunLog {
 public:
  // A log that keeps nothing.
  RunLog() = default;
  // Starts a block in the DOS file logPath (created when missing) with what
  // is being done ("=== QEL member deletion ..."), the time stamp and the
  // work directory. An empty path keeps nothing.
  RunLog(const DosFs& fs, const std::string& logPath, std::string_view timeStamp, std::string_view workDirectory,
         std::string_view activity = "processing run");

  // One command line, its exit status and, when it failed, the message.
  void command(std::string_view commandLine, int status, std::string_view message);
  // A line of its own ("INFECTED: GAME.ZIP").
  void line(std::string_view text);

  // Whether the file could be written so far.
  bool healthy() const { return healthy_; }

 private:
  void append(const std::string& text);

  const DosFs* fs_ = nullptr;
  std::string path_;
  bool healthy_ = true;
};

// The host's local date and time as "YYYY-MM-DD HH:MM:SS".
std::string localTimeStamp();

}  // namespace qel
