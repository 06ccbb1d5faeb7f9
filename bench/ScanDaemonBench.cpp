// SCAN benchmark: QEL calls SCAN once per folder, so what a call costs
// depends on whether the signatures are loaded per call. 50 folders are
// scanned by 50 SCAN calls, first with clamscan (one load per call), then
// with SCAN's own daemon (one load for all), on a generated database large
// enough that loading it clearly costs more than scanning a folder.
// Usage: ScanDaemonBench [folders]   (run by hand from the test build)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

// Declared so runScan can pass the parent's whole environment on to each SCAN child.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// About 300,000 generated signatures in all, enough that loading them costs more than scanning one
// folder of five 4 KB files.
constexpr int kHashSignatures = 200'000;
constexpr int kBodySignatures = 100'000;
constexpr int kFilesPerFolder = 5;

const fs::path kScan = fs::path(QEL_TOOLS_DIR) / "SCAN";

// Takes the low 8 bits of each draw and writes them as two hex digits, high nibble first, so
// bytes=16 yields 32 digits.
std::string hex(std::mt19937_64& random, int bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < bytes; ++i) {
    const auto byte = static_cast<unsigned>(random() & 0xFF);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Starts from a copy of the tools' own signatures, then adds bench.hdb lines of digest, size and
// name (size 1000+i, so the first is 1000) and bench.ndb body signatures of 24 hex digits each.
void makeDatabase(const fs::path& folder, std::mt19937_64& random) {
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(fs::path(QEL_TOOLS_DIR) / "signatures")) {
    fs::copy_file(entry.path(), folder / entry.path().filename());
  }
  std::ofstream hashes(folder / "bench.hdb");
  for (int i = 0; i < kHashSignatures; ++i) hashes << hex(random, 16) << ':' << 1000 + i << ":QEL.Bench.Hash." << i << '\n';
  std::ofstream bodies(folder / "bench.ndb");
  for (int i = 0; i < kBodySignatures; ++i) bodies << "QEL.Bench.Body." << i << ":0:*:" << hex(random, 12) << '\n';
}

// Folders are DIR0 up to DIR<count-1>, the names timeCalls rebuilds; each gets five 4096-byte
// files of random bytes from the same generator that built the database.
void makeFolders(const fs::path& root, int count, std::mt19937_64& random) {
  for (int f = 0; f < count; ++f) {
    const fs::path folder = root / ("DIR" + std::to_string(f));
    fs::create_directories(folder);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      std::string content(4096, '\0');
      for (char& c : content) c = static_cast<char>(random() & 0xFF);
      std::ofstream(folder / ("PROG" + std::to_string(i) + ".EXE"), std::ios::binary) << content;
    }
  }
}

// The child's environment is the inherited entries followed by one NAME=value entry per setting;
// stdout and stderr go to /dev/null so terminal output does not enter the timing.
int runScan(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& settings) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : settings) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers point into the strings of entries, so entries must not grow or change until the
  // spawn is done.
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words{"SCAN"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  int status = -1;
  // Waiting here keeps calls strictly one after another, so each timed call covers start-up,
  // loading and scan.
  if (posix_spawn(&child, kScan.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) waitpid(child, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  // The exit code, or -1 when the child did not exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Seconds for one SCAN call per folder; false when a call failed.
bool timeCalls(const fs::path& root, int folders, const std::map<std::string, std::string>& settings, double& seconds) {
  const auto start = std::chrono::steady_clock::now();
  bool ok = true;
  for (int f = 0; f < folders; ++f) {
    const fs::path folder = root / ("DIR" + std::to_string(f));
    // The call comes before && ok so every folder is still scanned after a failure.
    ok = runScan({folder.string(), "/NOPAUSE", "/NOBREAK", "/NOMEM"}, settings) == 0 && ok;
  }
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int folders = argc > 1 ? std::stoi(argv[1]) : 50;
  char pattern[] = "/tmp/qel-scan-bench-XXXXXX";
  const fs::path root = mkdtemp(pattern);
  // A fixed seed gives the same database and folder contents on every run.
  std::mt19937_64 random(1993);
  std::printf("Generating %d hash and %d body signatures, %d folders of %d files...\n", kHashSignatures,
              kBodySignatures, folders, kFilesPerFolder);
  makeDatabase(root / "db", random);
  makeFolders(root, folders, random);

  // Both modes share the database and runtime folder; only QEL_SCAN_ENGINE differs between them.
  const std::map<std::string, std::string> common{{"QEL_SCAN_DATABASE", (root / "db").string()},
                                                  {"QEL_SCAN_RUNTIME_DIR", (root / "run").string()}};
  auto perCall = common;
  perCall["QEL_SCAN_ENGINE"] = "clamscan";
  auto daemon = common;
  daemon["QEL_SCAN_ENGINE"] = "daemon";

  double loadPerCall = 0;
  double daemonBacked = 0;
  const bool perCallOk = timeCalls(root, folders, perCall, loadPerCall);
  // The daemon run follows the clamscan run, and its first call includes starting the daemon and
  // loading the signatures.
  const bool daemonOk = timeCalls(root, folders, daemon, daemonBacked);
  // Stopped before root is removed, because its runtime folder lies below root.
  runScan({"/STOP-DAEMON"}, daemon);
  fs::remove_all(root);

  std::printf("%d SCAN calls, one signature load per call (clamscan): %8.2f s (%.3f s a call)\n", folders,
              loadPerCall, loadPerCall / folders);
  std::printf("%d SCAN calls, SCAN's own daemon (one load, first start included): %8.2f s (%.3f s a call)\n",
              folders, daemonBacked, daemonBacked / folders);
  // For example, 60 s against 3 s prints 20.0 : 1.
  std::printf("Ratio, load per call : daemon-backed = %.1f : 1\n", loadPerCall / daemonBacked);
  // The figures are printed even when calls failed; only the exit status reports the failure.
  if (!perCallOk || !daemonOk) {
    std::printf("Some SCAN calls failed (exit status not 0).\n");
    return 1;
  }
  return 0;
}
