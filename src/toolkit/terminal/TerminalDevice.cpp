// The terminal device over ncursesw.
#include "toolkit/terminal/TerminalDevice.h"

#include <curses.h>
#include <unistd.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/dos/Cp437.h"
#include "toolkit/host/WriteAll.h"

namespace qel {

namespace {

// Used when TERM is unset or unknown to terminfo, in this order.
constexpr std::array<const char*, 3> kFallbackTerminals = {"xterm-256color", "xterm", "vt100"};

// Bells closer together than this run into one sound. A bell due sooner
// waits for its turn instead of being lost, so every signal is heard; the
// wait also keeps any run of bells from becoming a rattle.
constexpr double kBellSpacing = 0.15;

// Box-drawing glyphs need UTF-8 output. A non-UTF-8 locale falls back to
// C.UTF-8, as every terminal QEL is meant for speaks UTF-8.
void useUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool usableTerminal() {
  // Without cursor addressing (a "dumb" terminal) no screen can be drawn.
  const char* address = tigetstr(const_cast<char*>("cup"));
  return address != nullptr && address != reinterpret_cast<char*>(-1);
}

std::string capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// The glyph shown for a CP437 code; a glyph the locale cannot show as one
// column is shown as '?', so the columns never shift.
wchar_t glyphFor(unsigned char code) {
  const auto glyph = static_cast<wchar_t>(cp437::toUnicode(code));
  return ::wcwidth(glyph) == 1 ? glyph : L'?';
}

attr_t videoAttributes(const CellLook& look) {
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.blink) attrs |= A_BLINK;
  if (look.reverse) attrs |= A_REVERSE;
  if (look.invisible) attrs |= A_INVIS;
  return attrs;
}

}  // namespace

TerminalDevice::TerminalDevice(int inputFd, int outputFd, std::string terminalType)
    : outputFd_(outputFd), restore_(outputFd), input_(inputFd) {
  useUtf8Locale();
  in_.reset(::fdopen(::dup(inputFd), "r"));
  out_.reset(::fdopen(::dup(outputFd), "w"));
  if (!in_ || !out_) throw std::runtime_error("cannot open the terminal");
  openScreen(terminalType);
  setUpColours();
  restore_.setResetSequence(capability("sgr0") + capability("cnorm") + capability("rmcup"));
  getmaxyx(stdscr, rows_, columns_);
}

TerminalDevice::~TerminalDevice() {
  endwin();
  delscreen(screen_);
}

void TerminalDevice::openScreen(const std::string& requestedType) {
  std::vector<std::string> candidates;
  if (!requestedType.empty()) {
    candidates.push_back(requestedType);
  } else if (const char* term = std::getenv("TERM"); term != nullptr && *term != '\0') {
    candidates.emplace_back(term);
  }
  candidates.insert(candidates.end(), kFallbackTerminals.begin(), kFallbackTerminals.end());
  for (const std::string& type : candidates) {
    screen_ = newterm(type.c_str(), out_.get(), in_.get());
    if (screen_ == nullptr) continue;
    set_term(screen_);
    if (usableTerminal()) break;
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
  }
  if (screen_ == nullptr) throw std::runtime_error("no usable terminal type (TERM is unknown or cannot address the cursor)");
  // Raw mode: every key, Ctrl-C included, comes to QEL; nothing is echoed or translated.
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
}

void TerminalDevice::setUpColours() {
  colourMode_ = ColourMode::None;
  if (!has_colors() || start_color() != OK) return;
  colourMode_ = colourModeFor(COLORS, COLOR_PAIRS);
  for (const PairColours& p : colourPairs(colourMode_)) {
    init_pair(static_cast<short>(p.pair), static_cast<short>(p.foreground), static_cast<short>(p.background));
  }
}

std::string TerminalDevice::smallTerminalNotice(int rows, int columns) {
  return "QEL needs a terminal of at least 80x25; this one is " + std::to_string(columns) + "x" +
         std::to_string(rows) + ". Please enlarge it.";
}

std::vector<std::string> TerminalDevice::wrapNotice(const std::string& notice, int width) {
  std::vector<std::string> lines;
  const auto limit = static_cast<std::size_t>(std::max(width, 1));
  std::string line;
  std::size_t at = 0;
  while (at < notice.size()) {
    const std::size_t end = std::min(notice.find(' ', at), notice.size());
    std::string word = notice.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    while (line.size() > limit) {  // a word longer than the line
      lines.push_back(line.substr(0, limit));
      line.erase(0, limit);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void TerminalDevice::followResize() {
  winsize size{};
  if (::ioctl(outputFd_, TIOCGWINSZ, &size) != 0) {
    if (errno == EIO) hungUp_ = true;  // the terminal has gone (its window closed, the line dropped)
  } else if (size.ws_row > 0 && size.ws_col > 0 && is_term_resized(size.ws_row, size.ws_col)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  if (rows != rows_ || columns != columns_) {
    rows_ = rows;
    columns_ = columns;
    repaintAll_ = true;
  }
}

void TerminalDevice::drawNotice() {
  werase(stdscr);
  const std::vector<std::string> lines = wrapNotice(smallTerminalNotice(rows_, columns_), columns_);
  for (int row = 0; row < rows_ && row < static_cast<int>(lines.size()); ++row) {
    mvwaddnstr(stdscr, row, 0, lines[static_cast<std::size_t>(row)].c_str(), columns_);
  }
  curs_set(0);
  cursorShown_ = false;
  clearok(curscr, TRUE);
  wrefresh(stdscr);
}

void TerminalDevice::render() {
  followResize();
  if (!presented_) return;
  if (rows_ < kRows || columns_ < kColumns) {
    if (repaintAll_ || !noticeShown_) drawNotice();
    noticeShown_ = true;
    repaintAll_ = false;
    return;
  }
  if (noticeShown_) {
    noticeShown_ = false;
    repaintAll_ = true;
  }
  if (repaintAll_) {
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  for (int index = 0; index < kCellCount; ++index) {
    const std::uint16_t cell = logical_[static_cast<std::size_t>(index)];
    if (!repaintAll_ && cell == drawn_[static_cast<std::size_t>(index)]) continue;
    const CellLook look = lookFor(cellAttr(cell), colourMode_);
    const wchar_t text[2] = {glyphFor(cellChar(cell)), L'\0'};
    cchar_t shown;
    setcchar(&shown, text, videoAttributes(look), static_cast<short>(look.pair), nullptr);
    mvwadd_wch(stdscr, index / kColumns, index % kColumns, &shown);
  }
  drawn_ = logical_;
  repaintAll_ = false;

  if (cursor_.visible != cursorShown_) {
    curs_set(cursor_.visible ? 1 : 0);
    cursorShown_ = cursor_.visible;
  }
  // A cursor resting just right of column 80 is shown on column 80.
  wmove(stdscr, cursor_.row - 1, std::min(cursor_.column, kColumns) - 1);
  wrefresh(stdscr);
}

void TerminalDevice::present(const Cells& cells, const CursorState& cursor) {
  logical_ = cells;
  cursor_ = cursor;
  presented_ = true;
  render();
}

void TerminalDevice::checkGone() {
  if (input_.gone() || (hungUp_ && !input_.hasKey())) throw TerminalGone();
}

std::optional<std::string> TerminalDevice::pollKey() {
  followResize();
  if (repaintAll_) render();
  if (tooSmall()) {
    // The screen is hidden behind the notice: keys typed blind are dropped,
    // so that nothing acts unseen. Ctrl-C still ends QEL.
    while (auto key = input_.nextKey()) {
      if (*key == kCtrlC) return key;
    }
    checkGone();
    return std::nullopt;
  }
  std::optional<std::string> key = input_.nextKey();
  if (!key) checkGone();
  return key;
}

void TerminalDevice::waitForInput(double maxSeconds) {
  checkGone();
  input_.wait(maxSeconds);
  followResize();
  if (repaintAll_) render();
}

void TerminalDevice::sleep(double seconds) {
  const double until = monotonicSeconds() + seconds;
  for (double left = seconds; left > 0; left = until - monotonicSeconds()) {
    // Keys typed meanwhile are read and kept; a resize is repainted at once.
    checkGone();
    input_.idle(left);
    followResize();
    if (repaintAll_) render();
  }
}

double TerminalDevice::secondsSinceMidnight() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9;
}

double TerminalDevice::elapsedSeconds() { return monotonicSeconds(); }

void TerminalDevice::ringBell() {
  if (lastBell_) {
    const double due = *lastBell_ + kBellSpacing - monotonicSeconds();
    if (due > 0) sleep(due);
  }
  lastBell_ = monotonicSeconds();
  ::beep();
}

void TerminalDevice::tone(int, double seconds) {
  ringBell();
  sleep(seconds);
}

void TerminalDevice::signal(std::span<const Tone> tones) {
  ringBell();
  double seconds = 0;
  for (const Tone& played : tones) seconds += played.seconds;
  sleep(seconds);
}

void TerminalDevice::beep() { ringBell(); }

int TerminalDevice::handOver(const std::function<int()>& run) {
  def_prog_mode();
  // A DOS program runs on the screen QEL drew ("Type 'EXIT' to return to
  // QEL" stays above the shell's prompt). endwin() would leave the alternate
  // screen, so only the terminal modes go back to the operator's; the child
  // finds the cursor where the console put it, with plain colours.
  reset_shell_mode();
  std::string place = capability("sgr0");
  const std::string move = capability("cup");
  if (!move.empty()) {
    if (const char* at = tiparm(move.c_str(), cursor_.row - 1, cursor_.column - 1)) place += at;
  }
  place += capability("cnorm");
  host::writeAll(outputFd_, place);
  // Takes the terminal back however run() ends.
  struct TakeBack {
    TerminalDevice& device;
    ~TakeBack() {
      device.restore_.setChildRunning(false);
      reset_prog_mode();
      device.input_.discardPartial();
      device.cursorShown_ = !device.cursor_.visible;  // make render() set the cursor again
      device.repaintAll_ = true;
      device.render();
    }
  } takeBack{*this};
  restore_.setChildRunning(true);
  return run();
}

TextMode TerminalDevice::textMode() const {
  // Asked afresh, so that a resize since the last key counts at once.
  int rows = rows_, columns = columns_;
  winsize size{};
  if (::ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  if (rows >= kRows && columns >= kColumns) return {};
  return {columns, rows};
}

}  // namespace qel
