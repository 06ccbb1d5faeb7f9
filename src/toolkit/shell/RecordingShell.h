// A shell that runs nothing: it records every command line it is given, and
// a test can give each line an effect (create a file, print into the
// console, return a status) through a callback.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/shell/Shell.h"

namespace qel {

class RecordingShell : public Shell {
 public:
  struct Call {
    std::string commandLine;
    bool interactive = false;
    bool operator==(const Call&) const = default;
  };
  // Runs in place of the program; returns the status the run gives back.
  using Effect = std::function<int(const std::string& commandLine, bool interactive)>;

  void onRun(Effect effect) { effect_ = std::move(effect); }
  // What the stand-in program writes: an effect calls it during a run. It
  // reaches the caller's sink when the run has one, and is dropped otherwise.
  void write(std::string_view text) {
    if (sink_ != nullptr && *sink_) (*sink_)(text);
  }
  const std::vector<Call>& calls() const { return calls_; }
  // Just the command lines, in order.
  std::vector<std::string> commandLines() const;

  int run(std::string_view commandLine) override { return record(commandLine, false); }
  int run(std::string_view commandLine, const OutputSink& sink) override;
  int runInteractive(std::string_view commandLine) override { return record(commandLine, true); }

 private:
  int record(std::string_view commandLine, bool interactive);

  Effect effect_;
  const OutputSink* sink_ = nullptr;
  std::vector<Call> calls_;
};

}  // namespace qel
