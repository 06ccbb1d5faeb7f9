// The list of the work directory's ZIP names and the operator's selection.
// Slots are numbered from 1 (slot 0 exists and is never used); every name is
// a 12-character upper-case 8.3 name padded with blanks.
#pragma once

#include <array>
#include <string>

namespace qel {

struct ZipList {
  static constexpr int kCapacity = 255;
  using Slots = std::array<std::string, kCapacity + 1>;

  Slots names;
  int foundCount = 0;      // 0 or less: the list must be read again
  int selectedCount = 0;   // shown as "Files selected"
  Slots selection;
  int selectionCount = 0;  // 0: no selection, every name counts
};

}  // namespace qel
