// A pseudo-terminal for driving the terminal device without a real one:
// the device gets the slave side; everything it writes is collected from
// the master side by a reader thread, and keys are typed into the master.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace qel::testing {

class Pty {
 public:
  Pty(int rows = 25, int columns = 80) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("no pty slave");
    resize(rows, columns);
    reader_ = std::thread([this] { readLoop(); });
  }
  ~Pty() {
    stopReading();
    ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int slave() const { return slave_; }

  // The terminal goes away, as when its window is closed: the master side
  // closes, and the slave side reads end of file or EIO from then on.
  void hangUp() {
    stopReading();
    ::close(master_);
    master_ = -1;
  }

  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  void type(std::string_view bytes) {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("type");
  }

  // What the terminal received since the last call, once it has been quiet
  // for a moment.
  std::string output(std::chrono::milliseconds quiet = std::chrono::milliseconds(60)) {
    std::size_t seen = SIZE_MAX;
    for (;;) {
      std::this_thread::sleep_for(quiet);
      std::lock_guard lock(mutex_);
      if (received_.size() == seen) {
        std::string out;
        out.swap(received_);
        return out;
      }
      seen = received_.size();
    }
  }

 private:
  void stopReading() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }

  void readLoop() {
    char buffer[4096];
    while (!stop_) {
      pollfd entry{master_, POLLIN, 0};
      if (::poll(&entry, 1, 10) <= 0) continue;
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) continue;
      std::lock_guard lock(mutex_);
      received_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread reader_;
};

}  // namespace qel::testing
