// A QEL program state on a scripted console and two temporary drives, with
// the program directory C:\QEL\ and a recording shell.
#pragma once

#include <fstream>
#include <sstream>

#include "core/App.h"
#include "support/ScreenProbe.h"
#include "toolkit/DosFs.h"
#include "toolkit/RecordingShell.h"
#include "toolkit/TempDrives.h"

namespace qel::testing {

class CoreFixture : public TempDrives {
 protected:
  CoreFixture() {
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

  FrameRecorder device;
  Console console{device};
  DosFs dosFs{dos::Drives(driveMap())};
  RecordingShell shell;
  App app{console, dosFs, shell};
};

}  // namespace qel::testing
