// Starting a program directly (never through a host shell) with chosen
// standard streams, and waiting for it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qel {

struct ChildStreams {
  int input = 0;
  int output = 1;
  int error = 2;
  // A session of its own: no controlling terminal, so the program can never
  // read keys meant for QEL.
  bool ownSession = false;
};

// Starts the program with the given argument words and environment
// ("NAME=value"), the streams as its 0, 1 and 2, default signal handling and
// nothing blocked. Returns the process id, or -errno when it cannot start.
pid_t startChild(const std::filesystem::path& program, const std::vector<std::string>& words,
                 const std::vector<std::string>& environment, ChildStreams streams);

// The process's environment with some variables set to new values.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides);

// Waits for the child and returns its exit status, or kStatusSignalBase +
// the signal number when a signal ended it (signal set when so).
int waitForChild(pid_t pid, int& signal);

// Whether the child has ended, without waiting; its status as above.
bool childEnded(pid_t pid, int& status, int& signal);

}  // namespace qel
