// host::writeAll, the one write loop of QEL and its tools: it goes on after
// a short write and after a signal interrupts a write that has moved no
// byte yet, as one does on a full pipe or a terminal held by flow control.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "toolkit/host/UniqueFd.h"
#include "toolkit/host/WriteAll.h"

namespace qel {
namespace {

void noteAlarm(int) {}

TEST(WriteAll, GoesOnAfterAShortWriteAndAfterASignalUntilEveryByteIsWritten) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
  const std::string text(1 << 20, 'x');  // far more than a pipe holds

  // A handler without SA_RESTART: a blocked write returns EINTR.
  struct sigaction alarm {}, saved {};
  alarm.sa_handler = noteAlarm;
  ASSERT_EQ(::sigaction(SIGALRM, &alarm, &saved), 0);
  itimerval every{{0, 2000}, {0, 2000}};
  ASSERT_EQ(::setitimer(ITIMER_REAL, &every, nullptr), 0);

  std::string received;
  std::thread reader([&] {
    sigset_t alarmOnly;  // the alarm goes to the writer, not here
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarmOnly, nullptr);
    char chunk[4096];
    ssize_t n;
    // Slow at first, so the writer waits on a full pipe while the timer fires.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while ((n = ::read(readEnd.get(), chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<std::size_t>(n));
  });
  const bool wrote = host::writeAll(writeEnd.get(), text);
  const itimerval stop{};
  ::setitimer(ITIMER_REAL, &stop, nullptr);
  ::sigaction(SIGALRM, &saved, nullptr);
  writeEnd.reset();
  reader.join();

  EXPECT_TRUE(wrote);
  EXPECT_EQ(received.size(), text.size());
}

}  // namespace
}  // namespace qel
