// Command 1's scan phase, side by side for two sets of outside programs:
// the engine's virus scan (VIRUSSCAN with command 1's plan: every archive
// unpacked by PKUNZIP into QEL-DIR below the work directory, SCAN on each
// folder deepest first, each folder removed after its scan) over the same
// uploads, once with the PKUNZIP and SCAN of one tools directory and once
// with another's, in alternating turns. Only the screen is left out: the
// scan log draws the same on both sides.
// Usage: ScanPhaseBench UPLOADS_DIR BEFORE_TOOLS_DIR AFTER_TOOLS_DIR [rounds]
// (run by bench/batch_vs_sysop.sh with SCAN_PHASE_BEFORE set: SCAN then
// uses the benchmark's daemon, from QEL_SCAN_CLAMD_SOCKET).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "processing/engine/EngineSettings.h"
#include "processing/engine/VirusScan.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/shell/HostShell.h"
#include "toolkit/terminal/ScriptDevice.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: ScanPhaseBench UPLOADS_DIR BEFORE_TOOLS_DIR AFTER_TOOLS_DIR [rounds]\n");
    return 64;
  }
  const fs::path uploads = argv[1];
  const fs::path toolDirs[2] = {fs::absolute(argv[2]), fs::absolute(argv[3])};
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;

  std::string pattern = (fs::temp_directory_path() / "qel-scan-phase-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path c = fs::path(pattern) / "c";
  fs::create_directories(c / "FILES");
  std::vector<fs::path> archives;
  for (const auto& entry : fs::directory_iterator(uploads)) {
    if (entry.path().extension() == ".ZIP" || entry.path().extension() == ".zip") archives.push_back(entry.path());
  }
  std::sort(archives.begin(), archives.end());
  for (const fs::path& archive : archives) fs::copy_file(archive, c / "FILES" / archive.filename());

  setenv("QEL_DRIVES", ("C=" + c.string()).c_str(), 1);  // the programs see the same drive C:
  qel::ScriptDevice device;
  qel::Console console(device);
  qel::DosFs dosFs(qel::dos::Drives({{'C', c}}));
  std::vector<std::string> names;
  for (const fs::path& archive : archives) {
    std::string name = dosFs.drives().dosNameOf(c / "FILES" / archive.filename());
    name.resize(12, ' ');
    names.push_back(name);
  }
  int error = 0;
  qel::CHANGEDIR(dosFs, "C:\\FILES", error);
  if (error != 0) return 1;
  // Every file scanned, no memory check, no report: as the end-to-end
  // benchmark's QEL.CFG has it.
  const qel::Settings settings{"Yes", "COMMENT.TXT", "Yes", "Yes", "Yes", "Yes", "No", "Yes", "BBSAD.TXT", "No", "No"};
  qel::ScanPlan plan = qel::scanPlan(settings);
  plan.scratchPath = "C:\\FILES\\QEL-DIR";

  std::vector<double> times[2];
  int findings[2] = {0, 0};
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (round + turn) % 2;  // each side goes first in turn
      qel::HostShell shell(console, dosFs, toolDirs[side].string() + ":/usr/bin:/bin");
      qel::ScanObserver observer;
      qel::RunLog log;
      const auto start = Clock::now();
      const qel::ScanResult result = qel::VIRUSSCAN(dosFs, shell, names, plan, observer, log);
      times[side].push_back(std::chrono::duration<double>(Clock::now() - start).count());
      findings[side] = static_cast<int>(result.findings.size());
      if (!result.findings.empty() && round == 0) std::fprintf(stderr, "%s\n", result.findings.front().text().c_str());
    }
  }
  fs::remove_all(c.parent_path());
  const double before = median(times[0]);
  const double after = median(times[1]);
  std::printf("command 1's scan phase, %zu archives, %d rounds (medians)\n", names.size(), rounds);
  std::printf("  before (%s): %.3f s, %d findings\n", toolDirs[0].c_str(), before, findings[0]);
  std::printf("  after  (%s): %.3f s, %d findings\n", toolDirs[1].c_str(), after, findings[1]);
  std::printf("  after / before: %.3f\n", after / before);
  return 0;
}
