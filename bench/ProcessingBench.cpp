// Command 1's own cost: the processing run over 255 small archives with the
// real PKZIP (ad, comment and old date on, on the script device, logged to
// QEL.LOG), against the same PKZIP command lines run back to back by a plain
// loop that only starts each program and waits. The difference is what QEL
// adds per archive: parsing, program search, output capture, the panel,
// the log. Each side runs on fresh copies of the same archives.
//
// The unattended run's own cost: the real `qel --batch` over the same
// archives with the scan on (SCAN's own daemon started beforehand, so warm),
// against a bash loop making the same calls back to back: per archive two
// PKZIP calls, PKUNZIP and one SCAN. The difference is what the batch run
// adds: start-up, QEL.CFG, the directory search, the description, the
// report, QEL.LOG and the removal of what was unpacked.
// Usage: ProcessingBench [archives] [rounds] [command1|batch|both]
// (run by hand from the test build). QEL_BENCH_BUILD=DIR times the batch
// run with the qel and the tools of another build (./run's build/, without
// sanitizers), on both sides.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "processing/engine/EngineSettings.h"
#include "processing/engine/ProcessFiles.h"
#include "processing/panels/StatusPanel.h"
#include "screens/MainScreen.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/host/UniqueFd.h"
#include "toolkit/shell/ChildProcess.h"
#include "toolkit/shell/HostShell.h"
#include "toolkit/terminal/ScriptDevice.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kPkzip = fs::path(QEL_TOOLS_DIR) / "PKZIP";

std::string nameOf(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%03d.ZIP", i);
  return name;
}

// Puts fresh copies of the pristine archives into the work directory.
void restore(const fs::path& pristine, const fs::path& work, int archives) {
  for (int i = 1; i <= archives; ++i) {
    fs::copy_file(pristine / nameOf(i), work / nameOf(i), fs::copy_options::overwrite_existing);
  }
}

// The two PKZIP calls of one archive, each started and waited for directly.
void plainLoop(int archives, const fs::path& commentFile) {
  for (int i = 1; i <= archives; ++i) {
    const std::string name = nameOf(i);
    qel::UniqueFd null(open("/dev/null", O_RDWR | O_CLOEXEC));
    qel::UniqueFd comment(open(commentFile.c_str(), O_RDONLY | O_CLOEXEC));
    int signal = 0;
    const auto env = qel::environmentWith({});
    qel::waitForChild(qel::startChild(kPkzip, {"PKZIP", "-!ka", name, "C:\\BBS\\AD.TXT"}, env,
                                      {null.get(), null.get(), null.get()}),
                      signal);
    qel::waitForChild(qel::startChild(kPkzip, {"PKZIP", "-!kz", name}, env, {comment.get(), null.get(), null.get()}),
                      signal);
  }
}

double seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// Starts a program with its output thrown away and waits for it.
int runQuietly(const fs::path& program, const std::vector<std::string>& words) {
  qel::UniqueFd null(open("/dev/null", O_RDWR | O_CLOEXEC));
  int signal = 0;
  return qel::waitForChild(qel::startChild(program, words, qel::environmentWith({}), {null.get(), null.get(), null.get()}),
                           signal);
}

// The calls of a batch run with the scan, made by bash, each archive
// unpacked into a folder of its own below scratch (removed afterwards,
// outside the timing).
const char* const kShellLoop = R"(
tools=$1 scratch=$2 comment=$3
for f in F*.ZIP; do
  "$tools/PKZIP" -!ka "$f" 'C:\BBS\AD.TXT' >/dev/null 2>&1
  "$tools/PKZIP" -!kz "$f" <"$comment" >/dev/null 2>&1
  "$tools/PKUNZIP" -dq "$f" "$scratch/$f.D" >/dev/null 2>&1
  "$tools/SCAN" "$scratch/$f.D" /NOPAUSE /NOBREAK /NOMEM >/dev/null 2>&1
done
)";

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int archives = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 255) : 255;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string part = argc > 3 ? argv[3] : "both";

  std::string pattern = (fs::temp_directory_path() / "qel-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path top = pattern;
  const fs::path c = top / "c";
  const fs::path work = c / "FILES";
  const fs::path pristine = top / "pristine";
  fs::create_directories(work);
  fs::create_directories(c / "BBS");
  fs::create_directories(pristine / "src");
  std::ofstream(c / "BBS" / "AD.TXT") << "Call the Night Owl BBS!\r\n";
  std::ofstream(c / "BBS" / "COMMENT.TXT") << "Night Owl BBS\r\n";
  std::ofstream(pristine / "src" / "README.TXT") << "A small archive.\r\n";
  std::ofstream(pristine / "src" / "PROGRAM.EXE") << std::string(2000, 'p');
  const std::string zip = "cd '" + (pristine / "src").string() + "' && zip -q ../F001.ZIP README.TXT PROGRAM.EXE";
  if (std::system(zip.c_str()) != 0) return 1;
  for (int i = 2; i <= archives; ++i) fs::copy_file(pristine / "F001.ZIP", pristine / nameOf(i));
  setenv("QEL_DRIVES", ("C=" + c.string()).c_str(), 1);
  setenv("QEL_SIGNING_KEY", (top / "QELMARK.KEY").c_str(), 1);

  qel::ScriptDevice device;
  qel::Console console(device);
  qel::DosFs dosFs(qel::dos::Drives({{'C', c}}));
  qel::HostShell shell(console, dosFs, std::string(QEL_TOOLS_DIR) + ":/usr/bin:/bin");
  qel::App app(console, dosFs, shell);
  app.ConfigPath = "C:\\BBS\\QEL.CFG";
  app.AdFilePath = "C:\\BBS\\AD.TXT";
  app.settings = qel::Settings{"Yes", "COMMENT.TXT", "No", "No", "No", "Yes", "No", "Yes", "AD.TXT", "Yes", "No"};
  for (int i = 1; i <= archives; ++i) {
    app.zipList.names[i] = nameOf(i);
    app.zipList.names[i].resize(12, ' ');
  }
  int error = 0;
  qel::CHANGEDIR(dosFs, "C:\\FILES", error);
  if (error != 0) return 1;
  qel::MAINSCREEN(app, "C:\\FILES");

  std::vector<double> qelTimes, plainTimes;
  for (int round = 0; part != "batch" && round < rounds; ++round) {
    restore(pristine, work, archives);
    qel::RunLog log(dosFs, "C:\\BBS\\QEL.LOG", qel::localTimeStamp(), "C:\\FILES");
    qel::StatusPanel panel(app);
    const auto qelStart = Clock::now();
    const std::span<const std::string> names(&app.zipList.names[1], static_cast<std::size_t>(archives));
    const int failed = qel::PROCESSFILES(shell, names, qel::processOptions(app), panel, log).failed;
    qelTimes.push_back(seconds(qelStart, Clock::now()));
    if (failed != 0) std::fprintf(stderr, "%d archives FAILED\n", failed);

    restore(pristine, work, archives);
    const auto plainStart = Clock::now();
    plainLoop(archives, c / "BBS" / "COMMENT.TXT");
    plainTimes.push_back(seconds(plainStart, Clock::now()));
  }
  std::printf("archives %d, rounds %d (medians)\n", archives, rounds);
  if (part != "batch") {
    const double qelTime = median(qelTimes);
    const double plainTime = median(plainTimes);
    std::printf("command 1:  %.3f s\n", qelTime);
    std::printf("plain loop: %.3f s\n", plainTime);
    std::printf("QEL's own cost per archive: %.3f ms\n", (qelTime - plainTime) * 1000.0 / archives);
    std::printf("ratio: %.3f\n", qelTime / plainTime);
  }

  if (part != "command1") {
    const char* other = std::getenv("QEL_BENCH_BUILD");
    const fs::path tools = other != nullptr ? fs::path(other) / "tools" : fs::path(QEL_TOOLS_DIR);
    const fs::path scratch = c / "TMP";
    fs::create_directories(scratch);
    fs::create_directories(top / "scan");
    fs::permissions(top / "scan", fs::perms::owner_all, fs::perm_options::replace);  // SCAN wants it private
    std::ofstream(c / "BBS" / "QEL.CFG")
        << "\"3.0\",\"Yes\",\"COMMENT.TXT\",\"Yes\",\"Yes\",\"No\",\"Yes\",\"No\",\"Yes\",\"AD.TXT\",\"Yes\",\"No\"\r\n";
    setenv("QEL_HOME", (c / "BBS").c_str(), 1);
    setenv("TMPDIR", scratch.c_str(), 1);
    setenv("QEL_SCAN_DATABASE", (tools / "signatures").c_str(), 1);
    setenv("QEL_SCAN_RUNTIME_DIR", (top / "scan").c_str(), 1);
    unsetenv("QEL_SCAN_ENGINE");
    // The daemon is started (and its signatures loaded) before any timing.
    fs::create_directories(top / "warm");
    runQuietly(tools / "SCAN", {"SCAN", (top / "warm").string(), "/NOPAUSE", "/NOBREAK"});
    const fs::path qel = tools.parent_path() / "qel";
    std::vector<double> batchTimes, loopTimes;
    for (int round = 0; round < rounds; ++round) {
      restore(pristine, work, archives);
      const auto batchStart = Clock::now();
      const int status = runQuietly(qel, {"qel", "--batch", work.string()});
      batchTimes.push_back(seconds(batchStart, Clock::now()));
      if (status != 0) std::fprintf(stderr, "qel --batch ended with status %d\n", status);

      restore(pristine, work, archives);
      const auto loopStart = Clock::now();
      runQuietly("/bin/bash", {"bash", "-c", std::string("cd '") + work.string() + "' && " + kShellLoop, "loop",
                               tools.string(), scratch.string(), (c / "BBS" / "COMMENT.TXT").string()});
      loopTimes.push_back(seconds(loopStart, Clock::now()));
      for (const auto& entry : fs::directory_iterator(scratch)) fs::remove_all(entry.path());
    }
    runQuietly(tools / "SCAN", {"SCAN", "/STOP-DAEMON"});
    const double batchTime = median(batchTimes);
    const double loopTime = median(loopTimes);
    std::printf("qel and tools of %s\n", tools.parent_path().c_str());
    std::printf("qel --batch (scan on, daemon warm): %.3f s\n", batchTime);
    std::printf("bash loop of the same calls:        %.3f s\n", loopTime);
    std::printf("batch run's own cost per archive: %.3f ms\n", (batchTime - loopTime) * 1000.0 / archives);
    std::printf("ratio: %.3f\n", batchTime / loopTime);
  }
  fs::remove_all(top);
  return 0;
}
