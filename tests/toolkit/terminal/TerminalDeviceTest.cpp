// The terminal device on a pseudo-terminal: what it sends, what it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "support/Pty.h"
#include "toolkit/screen/Console.h"
#include "toolkit/screen/Primitives.h"
#include "toolkit/terminal/TerminalColours.h"
#include "toolkit/terminal/TerminalDevice.h"

namespace qel {
namespace {

using namespace std::chrono_literals;

// Counts non-overlapping occurrences, since each search resumes after the end of the previous
// match.
std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The device reads and writes the pty's slave end; each pty.output() call returns only what was
// sent since the previous call, as the empty read after an unchanged present shows.
struct TerminalDeviceTest : ::testing::Test {
  testing::Pty pty;
  TerminalDevice device{pty.slave(), pty.slave(), "xterm-256color"};
  Console console{device};

  // Waits (really) until the device has a key or the time is up.
  std::optional<std::string> keyWithin(double seconds) {
    // Alternates polling with short waits of up to 5 ms, so a pending Escape's pause can resolve
    // before the deadline; returns nullopt when time runs out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (auto key = device.pollKey()) return key;
      device.waitForInput(0.005);
    }
    return std::nullopt;
  }
};

// The first present sends the whole screen, with CP437 glyphs as UTF-8 and DOS colours as SGR
// codes. An unchanged screen sends nothing. A single changed cell costs under 64 bytes. invalidate
// forces a full repaint.
TEST_F(TerminalDeviceTest, SendsGlyphsAndColoursAndAfterwardsOnlyWhatChanged) {
  TITLEBAR(console);
  FASTPRINT(console, "\xB0\xB1\x18\xC9", 5, 1, makeAttribute(LightRed, Blue));
  console.present();
  const std::string full = pty.output();
  EXPECT_NE(full.find("░▒↑╔"), std::string::npos);
  EXPECT_NE(full.find(" Q.E.L. - "), std::string::npos);
  EXPECT_NE(full.find("\x1b[91m"), std::string::npos) << "light red is the terminal's bright red";
  EXPECT_NE(full.find("\x1b[44m"), std::string::npos) << "DOS blue is the terminal's colour 4";

  console.present();
  EXPECT_EQ(pty.output(), "") << "nothing changed, nothing sent";

  FASTPRINT(console, "X", 12, 40, makeAttribute(Yellow, Blue));
  console.present();
  const std::string one = pty.output();
  EXPECT_NE(one.find('X'), std::string::npos);
  EXPECT_LT(one.size(), 64u) << "one cell: a cursor move, its colours, the character and a reset";

  device.invalidate();
  console.present();
  EXPECT_GT(pty.output().size(), full.size() / 2) << "invalidate repaints everything";
}

// A whole sequence, an ASCII key and UTF-8 "é" arrive as three keys: Home as "\0\x47" and é as
// CP437 0x82. A lone ESC is delivered only after at least 20 ms pass with no following byte.
TEST_F(TerminalDeviceTest, ReadsSequencesAndTellsEscapeByItsPause) {
  pty.type("\x1b[1~q\xC3\xA9");
  EXPECT_EQ(keyWithin(0.5), std::string("\0\x47", 2));
  EXPECT_EQ(keyWithin(0.5), "q");
  EXPECT_EQ(keyWithin(0.5), "\x82");

  pty.type("\x1b");
  const auto typed = std::chrono::steady_clock::now();
  EXPECT_EQ(keyWithin(0.5), "\x1b");
  EXPECT_GE(std::chrono::steady_clock::now() - typed, 20ms) << "a lone ESC waits for a following byte";
  EXPECT_EQ(device.pollKey(), std::nullopt);
}

// An Escape typed while a program ran is read only afterwards, at the ESC
// test or at the flush before a prompt: it must count there and then.
TEST_F(TerminalDeviceTest, AnEscapeReadJustNowCountsForThePeekAndGoesWithTheFlush) {
  // KEYPEEK reports kind 1 with code 27 while an Escape waits, and a peek does not consume it;
  // after KEYFLUSH it reports kind 0.
  int code = -1, kind = -1;
  pty.type("\x1b");
  std::this_thread::sleep_for(50ms);  // waiting in the terminal, not yet read
  KEYPEEK(console, code, kind);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(code, 27);
  KEYPEEK(console, code, kind);
  EXPECT_EQ(code, 27) << "a peek leaves the key waiting";
  KEYFLUSH(console);
  KEYPEEK(console, code, kind);
  EXPECT_EQ(kind, 0);

  // This ESC is flushed while its pause is still pending; 60 ms later it must not reappear as a
  // key.
  pty.type("\x1b");
  std::this_thread::sleep_for(50ms);
  KEYFLUSH(console);
  std::this_thread::sleep_for(60ms);
  KEYPEEK(console, code, kind);
  EXPECT_EQ(kind, 0) << "the flushed Escape came back";

  // A whole sequence read at once is still one key.
  pty.type("\x1b[A");
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(console.readKey(), std::string("\0\x48", 2));
}

TEST_F(TerminalDeviceTest, SleepsWithoutSpinningAndKeepsKeysTypedMeanwhile) {
  pty.type("k");
  device.waitForInput(0.2);
  // std::clock measures CPU time, so less than 50 ms of it over 200 ms of wall time shows the
  // sleeps wait rather than poll, even with "k" unread.
  const std::clock_t cpuBefore = std::clock();
  const auto start = std::chrono::steady_clock::now();
  device.sleep(0.1);
  pty.type("j");
  device.sleep(0.1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_LT(static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC, 0.05) << "a waiting key must not turn the sleep into a busy loop";
  // Keys typed before and during the sleeps are both kept, in order.
  EXPECT_EQ(device.pollKey(), "k");
  EXPECT_EQ(keyWithin(0.2), "j");
}

TEST_F(TerminalDeviceTest, RingsTheBellOncePerSignalAndKeepsToneDurations) {
  console.present();
  // Drains the initial paint, so only the bells are counted next.
  pty.output();
  const auto start = std::chrono::steady_clock::now();
  // ALERTSOUND with "Yes" lasts at least 130 ms and sends exactly one BEL.
  ALERTSOUND(console, "Yes");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 130ms);
  EXPECT_EQ(count(pty.output(), "\a"), 1u);
  std::this_thread::sleep_for(350ms);
  // After a 350 ms pause, a beep rings its own single bell.
  console.beep();
  EXPECT_EQ(count(pty.output(), "\a"), 1u);
}

// Signals that follow each other closely (the abort's two beeps, the signal
// before the comment step right after the file's own) are each heard: the
// bells are spaced out, none is dropped.
TEST_F(TerminalDeviceTest, SignalsCloseTogetherRingOneBellEachSpacedOut) {
  console.present();
  pty.output();
  const auto start = std::chrono::steady_clock::now();
  // Back-to-back beeps both ring, the second delayed, for at least 140 ms in total.
  console.beep();
  console.beep();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms) << "the second bell waits for its turn";
  EXPECT_EQ(count(pty.output(), "\a"), 2u);
  // Two alerts and a beep in quick succession add three bells, none dropped.
  ALERTSOUND(console, "Yes");
  ALERTSOUND(console, "Yes");
  console.beep();
  EXPECT_EQ(count(pty.output(), "\a"), 3u);
}

TEST_F(TerminalDeviceTest, HandOverReturnsTheStatusAndRepaints) {
  TITLEBAR(console);
  console.present();
  pty.output();
  // handOver returns the status of the function it runs; afterwards the unchanged title bar is
  // sent again, so the screen is repainted.
  const int status = console.handOver([] { return 42; });
  EXPECT_EQ(status, 42);
  const std::string after = pty.output();
  EXPECT_NE(after.find(" Q.E.L. - "), std::string::npos);
}

TEST_F(TerminalDeviceTest, ShowsANoticeWhileTooSmallAndRepaintsWhenLargeEnough) {
  TITLEBAR(console);
  console.present();
  pty.output();
  // At 70x20, below 80x25, the notice replaces the screen; waitForInput gives the device a chance
  // to see the resize. At 100x30 the screen returns.
  pty.resize(20, 70);
  device.waitForInput(0.01);
  const std::string small = pty.output();
  EXPECT_NE(small.find("needs a terminal of at least 80x25"), std::string::npos);
  EXPECT_EQ(small.find("Q.E.L."), std::string::npos);
  pty.resize(30, 100);
  device.waitForInput(0.01);
  EXPECT_NE(pty.output().find(" Q.E.L. - "), std::string::npos);
}

TEST_F(TerminalDeviceTest, KeysTypedWhileTheScreenIsHiddenAreDroppedButCtrlCStillCounts) {
  TITLEBAR(console);
  console.present();
  pty.resize(20, 60);
  device.waitForInput(0.01);
  // While the notice is shown, typed keys are discarded and Ctrl-C alone is delivered. Once the
  // terminal is 80x25 again, keys are delivered as usual.
  pty.type("8x");
  EXPECT_EQ(keyWithin(0.3), std::nullopt) << "a key typed blind must not act";
  pty.type("\x03");
  EXPECT_EQ(keyWithin(0.5), std::optional<std::string>("\x03"));
  pty.resize(25, 80);
  device.waitForInput(0.01);
  pty.type("5");
  EXPECT_EQ(keyWithin(0.5), std::optional<std::string>("5"));
}

TEST_F(TerminalDeviceTest, TheNoticeWrapsAtBlanks) {
  const std::string notice = TerminalDevice::smallTerminalNotice(20, 60);
  // At each width, wrapNotice lines fit the width and never start with a blank, and joining them
  // with single spaces gives back the notice.
  for (int width : {60, 30, 17, 12}) {
    const auto lines = TerminalDevice::wrapNotice(notice, width);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
      EXPECT_NE(line.front(), ' ') << line;
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, notice) << width << ": no word may be split";
  }
  // A word longer than the width is cut into pieces: "abcdefgh" at width 3 becomes "abc", "def",
  // "gh".
  EXPECT_EQ(TerminalDevice::wrapNotice("abcdefgh ij", 3), (std::vector<std::string>{"abc", "def", "gh", "ij"}));
  pty.resize(20, 60);
  console.present();
  EXPECT_NE(pty.output().find("Please enlarge it."), std::string::npos);
}

TEST_F(TerminalDeviceTest, AHungUpTerminalEndsTheRun) {
  console.present();
  // After the hang-up, pollKey or waitForInput must throw TerminalGone within 200 rounds of 5 ms
  // waits.
  pty.hangUp();
  EXPECT_THROW(
      {
        for (int i = 0; i < 200; ++i) {
          device.pollKey();
          device.waitForInput(0.005);
        }
      },
      TerminalGone);
}

// The text mode follows the terminal at once: the whole 80x25 screen on a
// terminal at least that large, the terminal's own size on a smaller one.
TEST_F(TerminalDeviceTest, TextModeIsTheScreenTheTerminalCanShow) {
  struct Case { int rows, columns; TextMode mode; };
  // A terminal of at least 80x25 gets exactly 80x25; a smaller one gets its own size. Each
  // TextMode is columns then rows, so 40 columns by 43 rows gives {40, 43}.
  for (Case c : {Case{25, 80, {80, 25}}, Case{40, 120, {80, 25}}, Case{43, 80, {80, 25}}, Case{43, 40, {40, 43}},
                 Case{24, 80, {80, 24}}, Case{25, 79, {79, 25}}}) {
    pty.resize(c.rows, c.columns);
    EXPECT_EQ(device.textMode(), c.mode) << c.columns << "x" << c.rows;
  }
}

TEST(TerminalColours, MapsDosColoursToTerminalOnesForEveryMode) {
  // DOS: blue green red bits; terminals: red green blue.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(terminalColour(dos), expected[dos]) << dos;

  EXPECT_EQ(colourModeFor(256, 65536), ColourMode::Full16);
  // (16, 256) gives Full16 and (16, 64) only Eight, so the second value decides between the two;
  // (0, 0) gives None.
  EXPECT_EQ(colourModeFor(16, 256), ColourMode::Full16);
  EXPECT_EQ(colourModeFor(16, 64), ColourMode::Eight);
  EXPECT_EQ(colourModeFor(8, 64), ColourMode::Eight);
  EXPECT_EQ(colourModeFor(0, 0), ColourMode::None);

  // Every attribute gets a pair that is set up with its colours.
  for (ColourMode mode : {ColourMode::Full16, ColourMode::Eight}) {
    const auto pairs = colourPairs(mode);
    for (int attr = 0; attr < 256; ++attr) {
      const CellLook look = lookFor(static_cast<std::uint8_t>(attr), mode);
      const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const PairColours& p) { return p.pair == look.pair; });
      ASSERT_NE(pair, pairs.end()) << attr;
      // Full16 takes all four foreground bits. Eight takes three, and its bold flag carries the
      // intensity bit. The background always comes from bits 4 to 6, and blink from bit 7.
      const int fg = mode == ColourMode::Full16 ? (attr & 15) : (attr & 7);
      if (!look.invisible) {
        EXPECT_EQ(pair->foreground, terminalColour(fg)) << attr;
      }
      EXPECT_EQ(pair->background, terminalColour((attr >> 4) & 7)) << attr;
      EXPECT_EQ(look.blink, (attr & 0x80) != 0) << attr;
      EXPECT_EQ(look.bold, mode == ColourMode::Eight && (attr & 8) != 0) << attr;
    }
  }
  // Pair numbers in Eight mode stay at or below 63.
  EXPECT_LE(colourPairs(ColourMode::Eight).back().pair, 63);

  // Without colours, grey-background attribute 0x70 is drawn reversed with pair 0, and a bright
  // foreground on blue, 0x1F, is drawn bold but not reversed.
  const CellLook reverse = lookFor(0x70, ColourMode::None);
  EXPECT_TRUE(reverse.reverse);
  EXPECT_EQ(reverse.pair, 0);
  const CellLook brightOnBlue = lookFor(0x1F, ColourMode::None);
  EXPECT_TRUE(brightOnBlue.bold);
  EXPECT_FALSE(brightOnBlue.reverse);
}

}  // namespace
}  // namespace qel
