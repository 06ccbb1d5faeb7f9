// The program state of the flow tests with its program directory C:\QEL\,
// and helpers to read back files and presented frames.
#pragma once

#include <fstream>
#include <sstream>

#include "support/AppOnDrives.h"

namespace qel::testing {

class ProgramFixture : public AppOnDrives {
 protected:
  ProgramFixture() {
    dir("c/QEL");
    app.ConfigPath = "C:\\QEL\\QEL.CFG";
    device.setPatience(5);
  }

  // The last presented frame that shows the text in the row, if any.
  const Cells* frameShowing(int r, const std::string& text) const {
    for (auto frame = device.frames.rbegin(); frame != device.frames.rend(); ++frame) {
      if (cellText(*frame, r).find(text) != std::string::npos) return &*frame;
    }
    return nullptr;
  }

  std::filesystem::path configFile() const { return c / "QEL" / "QEL.CFG"; }
  std::string fileBytes(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Whether any presented frame showed the text on any row.
  bool everShown(const std::string& text) const {
    for (int r = 1; r <= kRows; ++r) {
      if (frameShowing(r, text)) return true;
    }
    return false;
  }
  std::string row(int r, int first = 1, int last = kColumns) const { return cellText(console, r, first, last); }
  int attr(int r, int column) const { return attrAt(console, r, column); }
};

}  // namespace qel::testing
