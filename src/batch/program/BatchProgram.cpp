// Setting up and running qel --batch.
#include "batch/program/BatchProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "batch/run/BatchRun.h"
#include "batch/program/BatchSettings.h"
#include "batch/host/NoScreen.h"
#include "batch/host/PatientShell.h"
#include "batch/host/ScratchDirectory.h"
#include "batch/host/SignatureCheck.h"
#include "batch/host/StopSignals.h"
#include "processing/identity/BoardIdentity.h"
#include "state/App.h"
#include "toolkit/shell/HostShell.h"

namespace qel {
namespace {

// One lane more than the machine has cores, within reason: a lane waiting
// for the disk or for a program to start leaves its core to the spare one
// (SCAN keeps one request more than cores in flight for the same reason).
constexpr unsigned kMostLanes = 4;

// hardware_concurrency() may return 0 when the count is unknown, which still gives one lane; 8
// cores give 9, clamped to 4, and 2 cores give 3.
std::size_t laneCount() {
  return std::clamp(std::thread::hardware_concurrency() + 1, 1U, kMostLanes);
}

// A shell for each further lane, the host's behind the same patience.
struct LaneShell {
  LaneShell(Console& console, DosFs& fs, const std::function<bool()>& stopRequested)
      : host(console, fs), patient(host, stopRequested, [](double seconds) {
          std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        }) {}
  // host is declared before patient, so it is built first and destroyed last; patient is
  // constructed on it.
  HostShell host;
  PatientShell patient;
};

// The lanes, each with a shell and, for a scan, a folder of its own in the
// scratch directory, with the QEL-DIR it unpacks into and the VIRUS.RPT
// SCAN writes; false when a folder cannot be made.
bool makeLanes(const ScratchDirectory* scratch, Shell& firstShell, std::vector<std::unique_ptr<LaneShell>>& shells,
               Console& console, DosFs& fs, const std::function<bool()>& stopRequested, BatchRunSetup& setup,
               std::string& problem) {
  // Lane 0 reuses firstShell. Every further lane owns a LaneShell in shells, whose unique_ptr
  // keeps the shell at a fixed address as the vector grows, so the Shell* put in setup stays valid
  // while shells lives.
  const std::size_t count = laneCount();
  for (std::size_t lane = 0; lane < count; ++lane) {
    Shell* shell = &firstShell;
    if (lane > 0) {
      shells.push_back(std::make_unique<LaneShell>(console, fs, stopRequested));
      shell = &shells.back()->patient;
    }
    if (scratch == nullptr) {
      setup.lanes.push_back({shell, {}, {}, {}});
      continue;
    }
    const std::string folder = "L" + std::to_string(lane + 1);
    std::error_code error;
    // A folder that already exists is no error for create_directory; any other failure stops
    // making lanes and leaves its message in problem.
    std::filesystem::create_directory(scratch->host() / folder, error);
    if (error) {
      problem = error.message();
      return false;
    }
    const std::string dosFolder = scratch->dosPath() + "\\" + folder;
    // The lane's folder is given as a DOS path, with QEL-DIR below it to unpack into, and as a
    // host path for SCAN's VIRUS.RPT.
    setup.lanes.push_back({shell, dosFolder + "\\QEL-DIR", dosFolder, scratch->host() / folder / "VIRUS.RPT"});
  }
  return true;
}

}  // namespace

BatchEnd runBatchProgram(DosFs& fs, const std::string& configPath, const BatchOptions& options,
                         const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
  // The handlers go in first, so a stop during any step of the set-up is noted; they are put back
  // when signals goes out of scope on return.
  StopSignals signals;
  const auto stopRequested = [&signals] { return signals.requested(); };
  NoScreen screen;
  Console console(screen);
  HostShell hostShell(console, fs);
  PatientShell shell(hostShell, stopRequested, [](double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  });
  App app(console, fs, shell);
  app.ConfigPath = configPath;

  std::string problem;
  const std::optional<Settings> settings = readBatchSettings(app, problem);
  if (!settings) {
    err << "qel: " << problem << '\n';
    // A missing or unusable QEL.CFG ends the run before any archive is touched, with signal 0 even
    // if a stop was noted.
    return {kBatchUsage, 0};
  }
  app.settings = *settings;
  for (const std::string& warning : checkBatchSettingFiles(app)) err << "qel: " << warning << '\n';

  const std::vector<BatchArchive> archives = collectArchives(fs, paths);
  BatchRunSetup setup;
  setup.json = options.json;
  setup.scan = isYes(app.settings.useScan) && !options.noScan;
  setup.stopRequested = stopRequested;
  setup.stopCause = [&signals] { return signals.cause(); };
  setup.out = &out;
  setup.err = &err;
  setup.reportDirectory = app.programDirectory();
  setup.oneRewrite = true;
  if (!options.quarantine.empty()) {
    std::error_code ignored;
    // The quarantine directory is made absolute against the current directory; on failure this
    // overload gives an empty path.
    setup.quarantine = std::filesystem::absolute(options.quarantine, ignored);
  }
  // SCAN is asked about its signatures only when the run would scan and the test set is not
  // allowed. With only the test set, the advice is printed once here, and no scratch directory is
  // made below.
  if (setup.scan && !options.allowTestSignatures && onlyTestSignatures(shell)) {
    setup.testSignaturesOnly = true;
    err << "qel: " << testSignaturesAdvice() << '\n' << std::flush;
  }
  bool identityChecked = false;
  setup.beforeFirstStamp = [&](RunLog& log) {
    std::vector<std::string> notices;
    // std::exchange lets only the first call prepare the identity and print its notices; every
    // later call returns no notices.
    if (std::exchange(identityChecked, true)) return notices;
    for (const IdentityNotice& notice : prepareIdentity(app, log)) {
      err << "qel: " << notice.text() << '\n' << std::flush;
      notices.push_back(notice.text());
    }
    return notices;
  };

  std::filesystem::path programDirectory;
  // The result is not checked: when the program directory does not resolve, programDirectory stays
  // empty for scratchCandidates.
  fs.drives().resolveExisting(app.programDirectory(), programDirectory);
  const bool scanning = setup.scan && !setup.testSignaturesOnly;
  const std::optional<ScratchDirectory> scratch =
      scanning ? ScratchDirectory::create(fs, scratchCandidates(std::getenv("TMPDIR"), programDirectory), problem)
                 : std::nullopt;
  if (scanning) {
    if (!scratch) {
      err << "qel: cannot make a scratch directory for the virus scan: " << problem << '\n';
      // The noted signal is returned even here, so the caller still ends by it.
      return {kBatchFailed, signals.signal()};
    }
    setup.scratchPath = scratch->dosPath() + "\\QEL-DIR";
  }
  std::vector<std::unique_ptr<LaneShell>> laneShells;
  if (!makeLanes(scratch ? &*scratch : nullptr, shell, laneShells, console, fs, stopRequested, setup, problem)) {
    err << "qel: cannot make a scratch directory for the virus scan: " << problem << '\n';
    return {kBatchFailed, signals.signal()};
  }
  const int status = runBatch(app, archives, setup);
  if (signals.requested()) err << "qel: stopped " << signals.cause() << '\n' << std::flush;
  // The stop is reported once, after runBatch has finished, and the signal goes back to the caller
  // to end by.
  return {status, signals.signal()};
}

}  // namespace qel
