// SCAN sends several files to the daemon at once: whatever order the answers
// come back in, the output keeps the files' order, and a file whose answer
// never comes is not scanned, never clean. The daemon here is a stand-in on
// a Unix socket of the test's own, whose answers depend on each file's first
// bytes: "SLOW" answers late, "DROP" closes the connection unanswered, and
// "VIRUS" anywhere is a finding.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "tools/scan/ScanSupport.h"

namespace qel::testing {
namespace {

class FakeClamd {
 public:
  explicit FakeClamd(const fs::path& socketPath) {
    address_.sun_family = AF_UNIX;
    std::strncpy(address_.sun_path, socketPath.c_str(), sizeof address_.sun_path - 1);
    const auto* address = reinterpret_cast<const sockaddr*>(&address_);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::bind(listener_, address, sizeof address_), 0);
    EXPECT_EQ(::listen(listener_, 64), 0);
    acceptor_ = std::jthread([this] { acceptAll(); });
  }
  FakeClamd(const FakeClamd&) = delete;
  FakeClamd& operator=(const FakeClamd&) = delete;
  ~FakeClamd() {
    stopping_ = true;
    // One last connection wakes the accepting thread, which then sees the flag.
    const int waker = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(waker, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
    acceptor_.join();
    ::close(waker);
    std::lock_guard lock(mutex_);
    connections_.clear();  // joins them
    ::close(listener_);
  }

  // The most requests that were in flight at one time.
  int mostAtOnce() const { return mostAtOnce_; }

 private:
  void acceptAll() {
    while (!stopping_) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0 || stopping_) {
        if (connection >= 0) ::close(connection);
        return;
      }
      std::lock_guard lock(mutex_);
      connections_.emplace_back([this, connection] {
        serve(connection);
        ::close(connection);
      });
    }
  }

  // Reads one byte, and the descriptor that comes with it, if any.
  static bool readByte(int connection, char& byte, int& passed) {
    iovec io{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(connection, &message, MSG_CMSG_CLOEXEC) != 1) return false;
    if (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr && header->cmsg_type == SCM_RIGHTS) {
      std::memcpy(&passed, CMSG_DATA(header), sizeof(int));
    }
    return true;
  }

  void serve(int connection) {
    std::string command;
    int passed = -1;
    for (char byte = 1; byte != '\0';) {
      if (!readByte(connection, byte, passed)) return;
      if (byte != '\0') command += byte;
    }
    std::string reply;
    if (command == "zPING") {
      reply = "PONG";
    } else if (command == "zVERSION") {
      reply = "ClamAV 0.0-stand-in";
    } else if (command == "zFILDES") {
      char dummy = 0;
      if (!readByte(connection, dummy, passed) || passed < 0) return;
      const int atOnce = ++inFlight_;
      for (int most = mostAtOnce_; atOnce > most && !mostAtOnce_.compare_exchange_weak(most, atOnce);) {
      }
      std::string content(64, '\0');
      content.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(passed, content.data(), content.size(), 0))));
      ::close(passed);
      if (content.starts_with("SLOW")) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      --inFlight_;
      if (content.starts_with("DROP")) return;
      reply = content.find("VIRUS") != std::string::npos ? "fd[9]: Stand-in.Virus FOUND" : "fd[9]: OK";
    } else {
      reply = "UNKNOWN COMMAND";
    }
    reply += '\0';
    ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  sockaddr_un address_{};
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> inFlight_{0};
  std::atomic<int> mostAtOnce_{0};
  std::mutex mutex_;
  std::vector<std::jthread> connections_;
  std::jthread acceptor_;
};

class ScanInFlightTest : public ::testing::Test {
 protected:
  ScanInFlightTest() : daemon(sandbox.root() / "fake.sock") {
    sandbox.environment()["QEL_SCAN_CLAMD_SOCKET"] = (sandbox.root() / "fake.sock").string();
  }

  // A folder F with one file per (name, first bytes) pair.
  fs::path folderOf(const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path folder = sandbox.root() / "F";
    for (const auto& [name, content] : files) writeFile(folder / name, content + std::string(100, 'x'));
    return folder;
  }

  ScanSandbox sandbox;
  FakeClamd daemon;
};

TEST_F(ScanInFlightTest, OutputKeepsTheFilesOrderWhateverOrderTheAnswersCome) {
  // Slow answers among quick ones, a finding in each kind and a dropped
  // connection: every line still comes in name order.
  const fs::path folder = folderOf({{"A1.EXE", "SLOW VIRUS"},
                                    {"A2.EXE", "SLOW"},
                                    {"A3.EXE", "quick"},
                                    {"A4.EXE", "DROP"},
                                    {"A5.EXE", "VIRUS"},
                                    {"A6.EXE", "quick"},
                                    {"A7.EXE", "SLOW"},
                                    {"A8.EXE", "quick VIRUS"},
                                    {"A9.EXE", "quick"}});
  const fs::path report = sandbox.root() / "VIRUS.RPT";

  const ProgramRun run = sandbox.scanFolder(folder, {"/NOMEM", "/REPORT", report.string()});

  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out,
            "Scanning D:\\F (program files)\n"
            "D:\\F\\A1.EXE  Found: Stand-in.Virus\n"
            "D:\\F\\A4.EXE  Not scanned: no answer from the ClamAV daemon\n"
            "D:\\F\\A5.EXE  Found: Stand-in.Virus\n"
            "D:\\F\\A8.EXE  Found: Stand-in.Virus\n"
            "Files scanned: 8, findings: 3, not scanned: 1\n"
            "Signatures: those loaded by the ClamAV daemon at " +
                sandbox.environment()["QEL_SCAN_CLAMD_SOCKET"] + " (ClamAV 0.0-stand-in)\n");
  const std::string block = readFile(report);
  EXPECT_TRUE(Contains(block,
                       "D:\\F\\A1.EXE  Found: Stand-in.Virus\n"
                       "D:\\F\\A5.EXE  Found: Stand-in.Virus\n"
                       "D:\\F\\A8.EXE  Found: Stand-in.Virus\n"
                       "D:\\F\\A4.EXE  Not scanned: no answer from the ClamAV daemon\n"));
  EXPECT_GT(daemon.mostAtOnce(), 1) << "one file at a time";
}

TEST_F(ScanInFlightTest, AnswerThatNeverCameIsNotClean) {
  const fs::path folder = folderOf({{"A1.EXE", "SLOW"}, {"A2.EXE", "DROP"}, {"A3.EXE", "quick"}});
  const fs::path report = sandbox.root() / "VIRUS.RPT";

  const ProgramRun run = sandbox.scanFolder(folder, {"/NOMEM", "/REPORT", report.string()});

  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(Contains(run.out, "D:\\F\\A2.EXE  Not scanned: no answer from the ClamAV daemon\n"
                                "Files scanned: 2, findings: 0, not scanned: 1\n"));
  EXPECT_TRUE(Contains(readFile(report), "Result: incomplete\n"));
}

}  // namespace
}  // namespace qel::testing
