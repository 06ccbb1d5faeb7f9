// SCAN's own ClamAV daemon: started once, reused, safe against SCANs starting
// together, ended by idleness or on request; and the other daemons SCAN uses.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "ScanSupport.h"

namespace qel::testing {
namespace {

// Tests SCAN's ClamAV daemon through a ScanSandbox. The daemon is started by the first folder scan
// and reused by later scans. The runtime folder's state file and clamd.sock show whether it is
// alive, and answers probes the socket by connecting. Other tests cover concurrent first calls,
// idle shutdown, a signature change that restarts it, a socket named in the environment, and
// settings that leave SCAN no engine. kLoading is the text SCAN prints whenever signatures are
// loaded, so counting it counts loads.
constexpr const char* kLoading = "Loading the ClamAV signatures";

// True when something listens on the Unix socket.
bool answers(const fs::path& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is zero-filled and at most size − 1 bytes are copied, so sun_path always ends in
  // NUL.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // If socket failed, fd is −1 and connect fails too, giving false.
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

class ScanDaemonTest : public ::testing::Test {
 protected:
  // The file is rewritten on every call, so each scan sees the same infected content.
  fs::path infectedFolder() {
    const fs::path folder = sandbox.root() / "INFECTED";
    writeFile(folder / "EICAR.COM", eicarText());
    return folder;
  }

  ScanSandbox sandbox;
};

TEST_F(ScanDaemonTest, LoadsOnceReusesAndStopsOnRequest) {
  const fs::path folder = infectedFolder();

  const ProgramRun first = sandbox.scanFolder(folder);
  const std::string stateAfterFirst = readFile(sandbox.runtime() / "state");
  const ProgramRun second = sandbox.scanFolder(folder);

  EXPECT_EQ(first.status, 1) << first.out << first.err;
  EXPECT_EQ(second.status, 1) << second.out << second.err;
  EXPECT_TRUE(Contains(first.out, kLoading));
  EXPECT_FALSE(Contains(second.out, kLoading));
  // An unchanged state file shows that the second scan reused the daemon rather than starting a
  // new one.
  EXPECT_EQ(readFile(sandbox.runtime() / "state"), stateAfterFirst);
  EXPECT_TRUE(answers(sandbox.runtime() / "clamd.sock"));

  // ps shows the supervisor by what it is, not by the first SCAN's command line.
  const fs::path process = "/proc/" + stateAfterFirst.substr(11, stateAfterFirst.find('\n') - 11);
  std::string shown;
  // The loop polls for up to 5 seconds (50 × 100 ms) for the supervisor to rename itself.
  for (int tenth = 0; tenth < 50 && shown.rfind("qel-scan-clamd (idle)", 0) != 0; ++tenth) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    shown = readFile(process / "cmdline");
  }
  // cmdline is NUL-separated, so only the first argument is compared.
  EXPECT_EQ(shown.substr(0, shown.find('\0')), "qel-scan-clamd (idle)");
  EXPECT_EQ(readFile(process / "comm"), "qel-scan-clamd\n");

  const ProgramRun stop = sandbox.scan({"/STOP-DAEMON"});
  EXPECT_EQ(stop.status, 0);
  EXPECT_EQ(stop.out, "SCAN's ClamAV daemon stopped.\n");
  EXPECT_FALSE(answers(sandbox.runtime() / "clamd.sock"));
  // The lowercase option is accepted too, and a second stop reports that no daemon was running.
  EXPECT_EQ(sandbox.scan({"/stop-daemon"}).out, "SCAN's ClamAV daemon was not running.\n");
}

TEST_F(ScanDaemonTest, SimultaneousFirstCallsLoadOnce) {
  const fs::path folder = infectedFolder();
  std::vector<std::future<ProgramRun>> runs;
  for (int i = 0; i < 4; ++i) {
    runs.push_back(std::async(std::launch::async, [&] { return sandbox.scanFolder(folder, {"/NOMEM"}); }));
  }
  int loads = 0;
  for (auto& run : runs) {
    const ProgramRun result = run.get();
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // Output from all four concurrent runs is summed, so exactly one of them may show loading.
    loads += countOf(result.out, kLoading);
  }
  EXPECT_EQ(loads, 1);
}

TEST_F(ScanDaemonTest, EndsAfterItsIdleTime) {
  sandbox.environment()["QEL_SCAN_IDLE_SECONDS"] = "1";
  ASSERT_EQ(sandbox.scanFolder(infectedFolder()).status, 1);
  const fs::path socket = sandbox.runtime() / "clamd.sock";
  const fs::path state = sandbox.runtime() / "state";
  // The loop waits up to 20 seconds for both the socket and the state file to disappear after the
  // one-second idle time.
  for (int tenth = 0; tenth < 200 && (answers(socket) || fs::exists(state)); ++tenth) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(answers(socket));
  EXPECT_FALSE(fs::exists(state));
}

TEST_F(ScanDaemonTest, OtherSignaturesRestartTheDaemon) {
  const fs::path folder = infectedFolder();
  ASSERT_EQ(sandbox.scanFolder(folder).status, 1);
  const fs::path other = sandbox.root() / "other";
  const std::string testHashes = readFile(kTestSignatures / "qel-test.hdb");
  // A .hdb line is hash:size:name. The line keeps the first test hash and size up to the second
  // colon and gives the signature a new name.
  writeFile(other / "other.hdb", testHashes.substr(0, testHashes.find(':', testHashes.find(':') + 1)) + ":QEL.Other.EICAR\n");
  sandbox.environment()["QEL_SCAN_DATABASE"] = other.string();

  const ProgramRun run = sandbox.scanFolder(folder, {"/NOMEM"});

  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, kLoading));
  EXPECT_TRUE(Contains(run.out, "D:\\INFECTED\\EICAR.COM  Found: QEL.Other.EICAR"));
  EXPECT_TRUE(Contains(run.out, "Signatures: ClamAV databases in " + other.string() + " (other.hdb)\n"));
}

TEST_F(ScanDaemonTest, DaemonNamedInTheEnvironmentIsUsed) {
  const fs::path folder = infectedFolder();
  ASSERT_EQ(sandbox.scanFolder(folder).status, 1);  // starts the daemon of the sandbox's runtime folder
  auto environment = sandbox.environment();
  environment["QEL_SCAN_RUNTIME_DIR"] = (sandbox.root() / "unused").string();
  environment["QEL_SCAN_CLAMD_SOCKET"] = (sandbox.runtime() / "clamd.sock").string();

  const ProgramRun run = runProgram(kScanProgram, {folder.string(), "/NOMEM"}, environment);

  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "Found: QEL.Test.EICAR"));
  EXPECT_TRUE(Contains(run.out, "Signatures: those loaded by the ClamAV daemon at " + environment["QEL_SCAN_CLAMD_SOCKET"]));
  // Because the named socket answered, SCAN never created its own runtime folder.
  EXPECT_FALSE(fs::exists(sandbox.root() / "unused"));

  environment["QEL_SCAN_CLAMD_SOCKET"] = (sandbox.root() / "none.sock").string();
  const ProgramRun dead = runProgram(kScanProgram, {folder.string(), "/NOMEM"}, environment);
  EXPECT_EQ(dead.status, 2);
  EXPECT_TRUE(Contains(dead.err, "none.sock (QEL_SCAN_CLAMD_SOCKET) does not answer\n"));
}

// Each case is a setting that leaves SCAN no engine: exit 2 and the reason.
TEST_F(ScanDaemonTest, NoEngineGivesTwoAndTheReason) {
  const fs::path folder = infectedFolder();
  fs::create_directories(sandbox.root() / "empty");
  fs::create_directories(sandbox.root() / "open");
  ::chmod((sandbox.root() / "open").c_str(), 0755);
  struct Case {
    std::string variable;
    std::string value;
    std::string reason;
  };
  const Case cases[] = {
      {"QEL_SCAN_DATABASE", (sandbox.root() / "empty").string(), "no ClamAV signatures in "},
      {"QEL_SCAN_RUNTIME_DIR", (sandbox.root() / "open").string(), "is not a private folder of this user"},
      {"QEL_SCAN_ENGINE", "fast", "QEL_SCAN_ENGINE must be daemon or clamscan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    auto environment = sandbox.environment();
    environment[c.variable] = c.value;
    const ProgramRun run = runProgram(kScanProgram, {folder.string(), "/NOMEM"}, environment);
    EXPECT_EQ(run.status, 2) << run.out;
    // The reason must be exactly one line on standard error.
    EXPECT_EQ(countOf(run.err, "\n"), 1);
    EXPECT_TRUE(Contains(run.err, c.reason));
  }
}

}  // namespace
}  // namespace qel::testing
