// The primitives that wait on the keyboard or sound the speaker: MARQUEE,
// GETYESNO, KEYPEEK, KEYFLUSH and ALERTSOUND.
#include <array>
#include <string>

#include "toolkit/screen/Primitives.h"

namespace qel {

namespace {

// The marquee moves one character per step.
constexpr double kMarqueeStepSeconds = 0.1;

// centre - length/2 rounded to the nearest column, a half going to the even one.
int marqueeColumn(int centre, int length) {
  const int twice = 2 * centre - length;
  if (twice % 2 == 0) return twice / 2;
  const int below = (twice - 1) / 2;
  return below % 2 == 0 ? below : below + 1;
}

// Waits until the clock has moved on by a marquee step, or passed midnight.
void waitOneStep(Console& console) {
  const double start = console.clock();
  console.present();
  for (;;) {
    const double now = console.clock();
    if (now < start || now - start >= kMarqueeStepSeconds) return;
    console.device().sleep(kClockTick / 4);
  }
}

}  // namespace

void MARQUEE(Console& console, int row, int& centre, int fg, int bg, std::string_view text) {
  if (centre == 0) centre = 40;
  const int length = static_cast<int>(text.size());
  const int column = marqueeColumn(centre, length);
  int step = 0;
  for (;;) {
    if (++step > length) step = 1;
    // Rotated left by step - 1 characters; the first step shows the text as is.
    const auto split = static_cast<std::size_t>(step - 1);
    const std::string shown = std::string(text.substr(split)) + std::string(text.substr(0, split));
    PRINTAT(console, row, column, fg, bg, shown);
    waitOneStep(console);
    if (console.peekKey()) {
      console.readKey();
      return;
    }
  }
}

void GETYESNO(Console& console, std::string& answer) {
  answer.clear();
  while (answer.empty()) {
    const std::string key = console.readKey();
    if (key.size() != 1) continue;  // nothing waiting, or an extended key
    switch (key[0]) {
      case 'Y': case 'y': case '\r': answer = "Yes"; break;
      case 'N': case 'n': answer = "No"; break;
      default: break;
    }
  }
}

void ALERTSOUND(Console& console, std::string_view sound) {
  if (sound != "Yes") return;
  // Four tones, half and eight tenths of a clock tick: one signal.
  static constexpr std::array<Tone, 4> kAlert = {Tone{3000, 0.5 * kClockTick}, Tone{2500, 0.8 * kClockTick},
                                                 Tone{3000, 0.5 * kClockTick}, Tone{2500, 0.8 * kClockTick}};
  console.signal(kAlert);
}

void KEYPEEK(Console& console, int& code, int& kind) {
  const auto key = console.peekKey();
  if (!key) {
    code = 0;
    kind = 0;
  } else if (key->size() == 2 && (*key)[0] == '\0') {
    code = static_cast<unsigned char>((*key)[1]);
    kind = 2;
  } else {
    code = static_cast<unsigned char>((*key)[0]);
    kind = 1;
  }
}

void KEYFLUSH(Console& console) { console.flushKeys(); }

}  // namespace qel
