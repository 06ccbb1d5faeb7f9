// Bytes the terminal device writes while the operator moves through the
// selective-processing list of 255 names: the bar one line down, a scroll by
// one line, a page down, against a full repaint of the same screen. The
// real SELECTFILES runs on a pseudo-terminal; keys are typed into it.
#include <cstdio>
#include <string>
#include <thread>

#include "filelist/SelectFiles.h"
#include "state/App.h"
#include "support/Pty.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Console.h"
#include "toolkit/shell/RecordingShell.h"
#include "toolkit/terminal/TerminalDevice.h"

namespace {

constexpr const char* kDown = "\x1b[B";
constexpr const char* kPageDown = "\x1b[6~";

struct Figures {
  std::size_t barDown, scroll, pageDown, repaint;
};

Figures measure(const char* terminalType) {
  qel::testing::Pty pty;
  qel::TerminalDevice device(pty.slave(), pty.slave(), terminalType);
  qel::Console console(device);
  qel::DosFs fs{qel::dos::Drives(qel::dos::Drives::DriveMap{})};
  qel::RecordingShell shell;
  qel::App app(console, fs, shell);
  qel::ZipList& list = app.zipList;
  // Names that differ in most of their letters, as a board's files do, so
  // that a scrolled row really changes.
  unsigned seed = 12345;
  for (int i = 1; i <= qel::ZipList::kCapacity; ++i) {
    std::string name;
    for (int letter = 0; letter < 8; ++letter) {
      seed = seed * 1103515245u + 12345u;
      name.push_back(static_cast<char>('A' + (seed >> 16) % 26));
    }
    list.names[static_cast<std::size_t>(i)] = name + ".ZIP";
  }
  list.foundCount = qel::ZipList::kCapacity;

  std::thread screen([&] { SELECTFILES(app, list.names, list.foundCount, list.selection); });
  Figures f{};
  pty.output(std::chrono::milliseconds(300));  // the wipe and the whole screen
  pty.type(kDown);
  f.barDown = pty.output().size();
  for (int row = 2; row < 12; ++row) {
    pty.type(kDown);
    pty.output();
  }
  pty.type(kDown);  // from the last window row: the rows scroll
  f.scroll = pty.output().size();
  pty.type(kPageDown);
  f.pageDown = pty.output().size();
  // A larger terminal makes the device send the whole screen again.
  pty.resize(26, 81);
  f.repaint = pty.output(std::chrono::milliseconds(300)).size();
  pty.type("\r");
  screen.join();
  return f;
}

}  // namespace

int main() {
  std::printf("%-16s %10s %10s %10s %12s\n", "terminal", "bar down", "scroll", "page down", "full repaint");
  for (const char* type : {"xterm-256color", "screen"}) {
    const Figures f = measure(type);
    std::printf("%-16s %10zu %10zu %10zu %12zu\n", type, f.barDown, f.scroll, f.pageDown, f.repaint);
  }
  return 0;
}
