// SCAN for Linux: the virus scanner QEL calls once for every unpacked folder,
// on the ClamAV engine. See README, "SCAN".
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ScanRun.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  qel::scan::ScanCommand command;
  if (const auto error = qel::scan::parseCommandLine(words, command)) {
    std::cerr << "SCAN: " << *error << "\n";
    return 2;
  }
  if (command.action == qel::scan::ScanCommand::Action::Signatures) {
    return qel::scan::runSignatures(std::cout, std::cerr);
  }
  if (command.action == qel::scan::ScanCommand::Action::StopDaemon) {
    return qel::scan::runStopDaemon(std::cout, std::cerr);
  }
  return qel::scan::runScan(command, std::cout, std::cerr);
}
