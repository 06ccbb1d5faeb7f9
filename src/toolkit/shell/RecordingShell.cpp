// The recording shell for flow tests.
#include "toolkit/shell/RecordingShell.h"

namespace qel {

std::vector<std::string> RecordingShell::commandLines() const {
  std::vector<std::string> lines;
  for (const Call& call : calls_) lines.push_back(call.commandLine);
  return lines;
}

int RecordingShell::run(std::string_view commandLine, const OutputSink& sink) {
  // The guard resets sink_ when run returns or the effect throws, so a later write drops its text
  // instead of reaching the caller's sink.
  struct SinkInUse {
    const OutputSink*& sink;
    ~SinkInUse() { sink = nullptr; }
  } inUse{sink_};
  sink_ = &sink;
  return record(commandLine, false);
}

int RecordingShell::record(std::string_view commandLine, bool interactive) {
  calls_.push_back({std::string(commandLine), interactive});
  // Without an effect every run returns status 0.
  return effect_ ? effect_(calls_.back().commandLine, interactive) : 0;
}

}  // namespace qel
