// QEL.LOG: what a processing run did, for the sysop to read afterwards. One
// block per run, appended to the file in the program directory: the date and
// time, the work directory, every command line with its exit status (and,
// for a failure, what the program said), and the virus scan's findings.
// The full-screen run writes each line when it happens, so that a run that
// is cut short still leaves its beginning. An unattended run keeps its block
// and appends it whole when it ends, so that the blocks of runs on several
// nodes at once never interleave.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <string_view>

#include "toolkit/dos/DosFs.h"

namespace qel {

class RunLog {
 public:
  enum class Writes { AsTheyHappen, WholeBlock };

  // A log that keeps nothing.
  RunLog() = default;
  // A log that keeps its lines for its owner (taken()), never writing them:
  // for work done beside the run whose lines join the run's block later.
  static RunLog keptForOwner();
  // Starts a block in the DOS file logPath (created when missing) with what
  // is being done ("=== QEL member deletion ..."), the time stamp and the
  // work directory. An empty path keeps nothing.
  RunLog(const DosFs& fs, const std::string& logPath, std::string_view timeStamp, std::string_view workDirectory,
         std::string_view activity = "processing run", Writes writes = Writes::AsTheyHappen);
  // A whole block still kept is written now.
  ~RunLog();
  // A block kept whole goes with its log, never twice to the file.
  RunLog(RunLog&& other) noexcept;
  RunLog& operator=(RunLog&& other) noexcept;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // One command line, its exit status and, when it failed, the message.
  void command(std::string_view commandLine, int status, std::string_view message);
  // A line of its own ("INFECTED: GAME.ZIP").
  void line(std::string_view text);
  // Lines another log kept (taken()), as they stand.
  void lines(std::string_view text);
  // The lines kept so far, handed over: the log keeps them no longer.
  std::string taken() { return std::exchange(kept_, {}); }

  // Writes a block kept whole (once; later lines start a new one).
  void finish();

  // Whether the file could be written so far.
  bool healthy() const { return healthy_; }

 private:
  void append(const std::string& text);
  void write(const std::string& text);

  const DosFs* fs_ = nullptr;
  std::string path_;
  std::filesystem::path host_;  // path_ on the host, found at the first write
  bool healthy_ = true;
  Writes writes_ = Writes::AsTheyHappen;
  std::string kept_;  // the whole block, until finish()
};

// The host's local date and time as "YYYY-MM-DD HH:MM:SS".
std::string localTimeStamp();

}  // namespace qel
