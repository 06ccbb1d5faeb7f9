// Finding ClamAV's programs on the host and running one with its output caught.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qel::scan {

// Looks on PATH, then in the sbin folders that a normal user's PATH lacks
// (clamd lives in /usr/sbin). Empty when not found.
std::filesystem::path findProgram(const std::string& name);

struct Captured {
  int status = -1;     // exit status, or -1 when it could not run or was killed
  std::string output;  // standard output and error together
};

// Runs the program directly (no shell) with standard input from /dev/null.
Captured runCaptured(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace qel::scan
