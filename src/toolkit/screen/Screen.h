// The text screen: 25 rows of 80 cells, each a CP437 character (low byte)
// and an attribute (high byte), laid out exactly like DOS page 0.
#pragma once

#include <array>
#include <cstdint>

namespace qel {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kCellCount = kRows * kColumns;

using Cells = std::array<std::uint16_t, kCellCount>;

// Colour numbers in DOS order.
enum Colour : int {
  Black, Blue, Green, Cyan, Red, Magenta, Brown, LightGrey,
  DarkGrey, LightBlue, LightGreen, LightCyan, LightRed, LightMagenta, Yellow, White
};

inline constexpr std::uint8_t kBlinkBit = 0x80;

// Attribute byte for a foreground 0-31 (16-31 = blinking fg-16) and background 0-7.
constexpr std::uint8_t makeAttribute(int fg, int bg) {
  std::uint8_t attr = static_cast<std::uint8_t>(((bg & 7) << 4) | (fg & 15));
  if (fg >= 16) attr |= kBlinkBit;
  return attr;
}

constexpr std::uint16_t makeCell(unsigned char ch, std::uint8_t attr) {
  return static_cast<std::uint16_t>(ch | (attr << 8));
}
constexpr unsigned char cellChar(std::uint16_t cell) { return static_cast<unsigned char>(cell & 0xFF); }
constexpr std::uint8_t cellAttr(std::uint16_t cell) { return static_cast<std::uint8_t>(cell >> 8); }

// Offset of the 1-based (row, column) in cell memory.
constexpr int cellIndex(int row, int column) { return (row - 1) * kColumns + (column - 1); }

}  // namespace qel
