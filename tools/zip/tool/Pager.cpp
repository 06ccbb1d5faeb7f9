// Paging CP437 text on a terminal, keys read raw from the controlling terminal.
#include "zip/tool/Pager.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "toolkit/host/WriteAll.h"
#include "toolkit/dos/Cp437.h"

namespace qel::zip {
namespace {

constexpr unsigned char kEndOfText = 26;
constexpr unsigned char kEscape = 27;

// Raw, unechoed keys for as long as the object lives.
class RawKeys {
 public:
  // When fd is not a terminal (tcgetattr fails), nothing is changed and the destructor restores
  // nothing. ISIG is off, so Ctrl-C arrives as byte 3; VMIN 1 and VTIME 0 make each read wait for
  // one byte.
  explicit RawKeys(int fd) : fd_(fd) {
    active_ = ::tcgetattr(fd_, &saved_) == 0;
    if (!active_) return;
    struct termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSANOW, &raw);
  }
  ~RawKeys() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
  }
  RawKeys(const RawKeys&) = delete;
  RawKeys& operator=(const RawKeys&) = delete;

 private:
  int fd_;
  struct termios saved_ {};
  bool active_ = false;
};

// True only when input is ready within the time; a timeout or a poll error gives false.
bool moreWithin(int fd, int milliseconds) {
  struct pollfd poller {fd, POLLIN, 0};
  return ::poll(&poller, 1, milliseconds) > 0;
}

}  // namespace

// Keys come from /dev/tty, else from a duplicate of standard input when that is a terminal; the
// window size is taken only when it reports more than one row, otherwise 25 by 80 stays.
Pager::Pager(int outFd) : out_(outFd), keyboard_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (!keyboard_ && ::isatty(STDIN_FILENO)) keyboard_.reset(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  struct winsize size {};
  if (::ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_row > 1 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
}

// Stop and end are checked before each byte; output is written only once 64 KiB has gathered, or
// at a prompt or finish().
bool Pager::feed(std::string_view cp437) {
  for (const char c : cp437) {
    if (stopped_ || ended_) return false;
    put(static_cast<unsigned char>(c));
  }
  if (pending_.size() >= (1u << 16)) flush();
  return !(stopped_ || ended_);
}

void Pager::put(unsigned char byte) {
  shown_ = true;
  switch (byte) {
    case kEndOfText:
      ended_ = true;
      return;
    case '\n':
      newLine();
      return;
    // CR returns to column 0 without a new row, as on a DOS screen.
    case '\r':
      pending_ += '\r';
      column_ = 0;
      return;
    // A tab pads with spaces to the next multiple of 8, wrapping in the middle if the line fills:
    // from column 5 it adds 3 spaces to reach 8.
    case '\t':
      do {
        if (column_ == columns_) newLine();
        if (stopped_) return;
        pending_ += ' ';
        ++column_;
      } while (column_ % 8 != 0);
      return;
    default:
      // The wrap comes before the next character, so a line exactly columns_ wide adds no empty
      // line after it.
      if (column_ == columns_) newLine();
      if (stopped_) return;
      cp437::appendUtf8(pending_, cp437::toUnicode(byte));
      ++column_;
  }
}

void Pager::newLine() {
  pending_ += "\r\n";
  column_ = 0;
  // The prompt takes the last row: with 25 rows, 24 lines of text show before each prompt.
  if (++row_ < rows_ - 1 || !keyboard_) return;  // without a keyboard the text runs through
  row_ = 0;
  if (waitForKey("-- More --  any key: next page, Esc or Q: stop") == Key::Stop) stopped_ = true;
}

void Pager::flush() {
  host::writeAll(out_, pending_);  // a closed pager output has nobody to tell
  pending_.clear();
}

Pager::Key Pager::waitForKey(std::string_view prompt) {
  pending_ += "\x1b[7m";
  pending_ += prompt;
  pending_ += "\x1b[0m";
  flush();
  Key key = Key::Stop;
  if (keyboard_) {
    RawKeys raw(keyboard_.get());
    unsigned char byte = 0;
    ssize_t got;
    do {
      got = ::read(keyboard_.get(), &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got == 1) {
      key = Key::Next;
      // Byte 3 is Ctrl-C, delivered as a byte because RawKeys turns ISIG off.
      if (byte == 'q' || byte == 'Q' || byte == 3) key = Key::Stop;
      if (byte == kEscape) {
        // A lone Escape stops; an Escape that starts a cursor or function
        // key's sequence is just a key.
        key = moreWithin(keyboard_.get(), 50) ? Key::Next : Key::Stop;
        unsigned char rest[32];
        // The rest of an escape sequence is drained so its bytes are not taken as the next keys.
        while (moreWithin(keyboard_.get(), 10) && ::read(keyboard_.get(), rest, sizeof rest) > 0) {
        }
      }
    }
  }
  // CR and erase-to-end-of-line remove the prompt before the text goes on.
  pending_ += "\r\x1b[K";
  flush();
  return key;
}

void Pager::finish() {
  // The last wait happens only when something was shown, the reader did not stop and there is a
  // keyboard; a partial line is ended first so the prompt starts at column 0.
  if (!stopped_ && shown_ && keyboard_) {
    if (column_ != 0) pending_ += "\r\n";
    waitForKey("-- End --  press any key");
  }
  flush();
}

}  // namespace qel::zip
