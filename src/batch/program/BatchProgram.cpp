// Setting up and running qel --batch.
#include "batch/program/BatchProgram.h"

#include <chrono>
#include <cstdlib>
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

BatchEnd runBatchProgram(DosFs& fs, const std::string& configPath, const BatchOptions& options,
                         const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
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
  if (!options.quarantine.empty()) {
    std::error_code ignored;
    setup.quarantine = std::filesystem::absolute(options.quarantine, ignored);
  }
  if (setup.scan && !options.allowTestSignatures && onlyTestSignatures(shell)) {
    setup.testSignaturesOnly = true;
    err << "qel: " << testSignaturesAdvice() << '\n' << std::flush;
  }
  bool identityChecked = false;
  setup.beforeFirstStamp = [&](RunLog& log) {
    std::vector<std::string> notices;
    if (std::exchange(identityChecked, true)) return notices;
    for (const IdentityNotice& notice : prepareIdentity(app, log)) {
      err << "qel: " << notice.text() << '\n' << std::flush;
      notices.push_back(notice.text());
    }
    return notices;
  };

  std::filesystem::path programDirectory;
  fs.drives().resolveExisting(app.programDirectory(), programDirectory);
  const bool scanning = setup.scan && !setup.testSignaturesOnly;
  const std::optional<ScratchDirectory> scratch =
      scanning ? ScratchDirectory::create(fs, scratchCandidates(std::getenv("TMPDIR"), programDirectory), problem)
                 : std::nullopt;
  if (scanning) {
    if (!scratch) {
      err << "qel: cannot make a scratch directory for the virus scan: " << problem << '\n';
      return {kBatchFailed, signals.signal()};
    }
    setup.scratchPath = scratch->dosPath() + "\\QEL-DIR";
  }
  const int status = runBatch(app, archives, setup);
  if (signals.requested()) err << "qel: stopped " << signals.cause() << '\n' << std::flush;
  return {status, signals.signal()};
}

}  // namespace qel
