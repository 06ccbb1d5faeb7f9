// host::ScopedSignal: the action it found is back when it ends, whatever
// was set in between, and a moved-from one puts back nothing.
#include <gtest/gtest.h>

#include <signal.h>

#include <optional>
#include <utility>

#include "toolkit/host/ScopedSignal.h"

namespace qel {
namespace {

void first(int) {}
void second(int) {}

void (*current(int signal))(int) {
  struct sigaction now {};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

TEST(ScopedSignal, PutsBackTheActionItFoundInNestedScopesAndAfterAMove) {
  host::ScopedSignal outer(SIGUSR1, first, SA_RESTART);
  {
    std::optional<host::ScopedSignal> inner(std::in_place, SIGUSR1, SIG_IGN);
    EXPECT_EQ(current(SIGUSR1), SIG_IGN);
    host::ScopedSignal moved(std::move(*inner));
    inner.reset();  // the moved-from one changes nothing
    EXPECT_EQ(current(SIGUSR1), SIG_IGN);
  }
  EXPECT_EQ(current(SIGUSR1), first);
  {
    const host::ScopedSignal remembered(SIGUSR1);  // changes nothing now
    EXPECT_EQ(current(SIGUSR1), first);
    struct sigaction meanwhile {};  // as a library would install its own
    meanwhile.sa_handler = second;
    ::sigaction(SIGUSR1, &meanwhile, nullptr);
  }
  EXPECT_EQ(current(SIGUSR1), first);
}

}  // namespace
}  // namespace qel
