// The terminal device: shows cell memory on a real terminal through
// ncursesw and reads its keyboard as DOS keys. The 80x25 screen sits in the
// top-left corner; a smaller terminal shows a short notice until it is large
// enough. Only cells that changed are sent. Tones become the terminal bell.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/screen/Device.h"
#include "toolkit/terminal/TerminalColours.h"
#include "toolkit/terminal/TerminalInput.h"
#include "toolkit/terminal/TerminalRestore.h"

struct screen;

namespace qel {

class TerminalDevice : public Device {
 public:
  // Takes over the terminal on the given descriptors (normally both the
  // controlling terminal), as the given terminal type (empty: TERM). Throws
  // std::runtime_error when no terminal type works. The terminal is put back
  // by the destructor.
  explicit TerminalDevice(int inputFd = STDIN_FILENO, int outputFd = STDOUT_FILENO, std::string terminalType = {});
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  void present(const Cells& cells, const CursorState& cursor) override;
  std::optional<std::string> pollKey() override;
  void waitForInput(double maxSeconds) override;
  void sleep(double seconds) override;
  double secondsSinceMidnight() override;
  double elapsedSeconds() override;
  void tone(int hertz, double seconds) override;
  // The terminal has one sound, its bell: a signal rings it once.
  void signal(std::span<const Tone> tones) override;
  void beep() override;
  // While run() has the terminal, SIGINT and SIGQUIT (Ctrl-C, Ctrl-\ in the
  // child's cooked mode) are the child's and leave QEL running.
  int handOver(const std::function<int()>& run) override;
  void invalidate() override { repaintAll_ = true; }
  // A terminal of at least 80x25 shows the whole screen in its top-left
  // corner and counts as 80x25; a smaller one reports its own size.
  TextMode textMode() const override;

  // The text shown while the terminal is smaller than 80x25.
  static std::string smallTerminalNotice(int rows, int columns);
  // The notice broken into lines of at most width columns, at blanks where
  // it can be (a word longer than a line is cut).
  static std::vector<std::string> wrapNotice(const std::string& notice, int width);

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using File = std::unique_ptr<std::FILE, FileCloser>;

  void openScreen(const std::string& requestedType);
  void setUpColours();
  void followResize();
  void render();
  void drawNotice();
  void ringBell();
  bool tooSmall() const { return rows_ < kRows || columns_ < kColumns; }
  // Throws TerminalGone once the terminal has hung up and no key is left.
  void checkGone();

  int outputFd_;
  TerminalRestore restore_;
  TerminalInput input_;
  File in_;
  File out_;
  screen* screen_ = nullptr;
  ColourMode colourMode_ = ColourMode::None;

  Cells logical_{};       // what the program last presented
  CursorState cursor_{};
  bool presented_ = false;
  Cells drawn_{};         // what the terminal shows of it
  bool repaintAll_ = true;
  bool noticeShown_ = false;
  int rows_ = 0, columns_ = 0;
  bool cursorShown_ = true;
  bool hungUp_ = false;   // the terminal no longer answers its size
  std::optional<double> lastBell_;
};

}  // namespace qel
