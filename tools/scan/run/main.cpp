// SCAN for Linux: the virus scanner QEL calls once for every unpacked folder,
// on the ClamAV engine. See README, "SCAN".
#include <iostream>
#include <string>
#include <vector>

#include "scan/run/CommandLine.h"
#include "scan/run/EngineChoice.h"
#include "scan/run/ScanRun.h"
#include "toolkit/host/VersionText.h"

namespace {

// The help text, and the man page SCAN(1), which is made from it.
constexpr const char* kHelp = R"(Usage: SCAN DIR /NOPAUSE /NOBREAK [/A] [/NOMEM] [/REPORT FILE]
       SCAN /STOP-DAEMON
       SCAN --help | --version

SCAN is the virus scanner that QEL ships. It scans the files directly in
DIR (not its subfolders) with the ClamAV engine, through a ClamAV daemon's
socket or clamscan, and names each finding by its DOS path. Options come in
any order and any case. DIR and FILE are host paths (a name that matches
an existing entry exactly is that entry) or DOS paths (through the drive
map of QEL_DRIVES, aliases understood). SCAN never waits for a key.

Options:
  /A       scan every file; without it only program files (EXE COM SYS BIN
           OV? DLL DRV BAT CMD SCR PIF 386 VXD CPL OCX APP PRG)
  /NOMEM   leave out the line that memory checking is not available
  /NOPAUSE, /NOBREAK
           accepted, and change nothing
  /REPORT FILE
           append a block to FILE (created when missing): the date, DIR,
           each finding or file not scanned, the counts and the signatures
  /STOP-DAEMON
           end SCAN's own ClamAV daemon, waiting for scans in progress
  --help     show this text
  --version  show the version and the ClamAV engine SCAN would use

Engine, the first of these that applies:
  QEL_SCAN_CLAMD_SOCKET
           the ClamAV daemon on that Unix socket
  the system's daemon
           at the LocalSocket of /etc/clamav/clamd.conf, when it answers
           and QEL_SCAN_DATABASE is not set: one daemon for every account
  SCAN's own daemon
           a clamd of this account's, started by the first scan and ended
           after QEL_SCAN_IDLE_SECONDS (300) without one, in
           QEL_SCAN_RUNTIME_DIR (else $XDG_RUNTIME_DIR/qel-scan, else
           /tmp/qel-scan-UID); clamscan instead when QEL_SCAN_ENGINE=clamscan
           or clamd is not installed. Its signatures are QEL_SCAN_DATABASE,
           else /var/lib/clamav, else QEL's EICAR test set, which is no
           protection against viruses.

Exit status:
  0  nothing found, every file scanned
  1  something found
  2  an error: DIR missing, no signatures, an engine failure, a file that
     could not be scanned, a report that could not be written
)";

}  // namespace

int main(int argc, char** argv) {
  // The words leave out the program name, so argv[1] is words[0].
  const std::vector<std::string> words(argv + 1, argv + argc);
  // --help and --version count only as the sole word. Together with other words they go to
  // parseCommandLine like any other word.
  if (words.size() == 1 && words[0] == "--help") {
    std::cout << kHelp;
    return 0;
  }
  if (words.size() == 1 && words[0] == "--version") {
    // The version line is followed by the engine that describeEngine reports. The exit status is 0
    // whatever it names.
    std::cout << qel::host::versionLine("SCAN") << "ClamAV engine: " << qel::scan::describeEngine() << '\n';
    return 0;
  }
  qel::scan::ScanCommand command;
  // A command line that does not parse exits 2, the status the help text gives for every error. So
  // a caller tells a usage error from an engine failure only by the message on stderr.
  if (const auto error = qel::scan::parseCommandLine(words, command)) {
    std::cerr << "SCAN: " << *error << "\n";
    return 2;
  }
  // The Signatures and StopDaemon actions return their own status and never reach runScan, which
  // handles only what is left.
  if (command.action == qel::scan::ScanCommand::Action::Signatures) {
    return qel::scan::runSignatures(std::cout, std::cerr);
  }
  if (command.action == qel::scan::ScanCommand::Action::StopDaemon) {
    return qel::scan::runStopDaemon(std::cout, std::cerr);
  }
  // runScan's result becomes the process's exit status, read by the caller as the help text lists:
  // 0 clean, 1 found, 2 error.
  return qel::scan::runScan(command, std::cout, std::cerr);
}
