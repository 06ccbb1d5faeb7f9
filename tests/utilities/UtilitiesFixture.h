// The Utilities menu on the script device and the recording shell: a work
// directory C:\FILES with two archives in the ZIP list, and a stand-in PKZIP
// whose listing and deletions a test sets up.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/ProgramFixture.h"
#include "utilities/Utilities.h"

namespace qel::testing {

class UtilitiesFixture : public ProgramFixture {
 protected:
  static constexpr int kDown = 80, kUp = 72, kEnd = 79;

  UtilitiesFixture() {
    dir("c/FILES");
    int error = -1;
    CHANGEDIR(fs, "C:\\FILES", error);
    list.names[1] = "GAME.ZIP    ";
    list.names[2] = "OTHER.ZIP   ";
    list.foundCount = 2;
    shell.onRun([this](const std::string& line, bool interactive) { return stand_in(line, interactive); });
  }

  // The members PKZIP lists for GAME.ZIP, in listing order.
  std::vector<std::string> members = {"README.TXT", "DOCS/MANUAL.DOC", "a b.txt", "-x.txt",
                                      "SRC/MAIN.C", "\"q\".txt",        "LAST.TXT"};
  // Exit status of "PKZIP -d" per member name (0 when not given).
  std::map<std::string, int> deleteStatus;
  // Screens as they stood while each command line ran.
  std::vector<Cells> screensAtRuns;

  // Keys each after a pause, past flushes and wipes.
  void later(std::string_view keys) {
    for (char key : keys) device.after(0.5).type(std::string(1, key));
  }
  void laterExtended(int scanCode, int times = 1) {
    for (int i = 0; i < times; ++i) device.after(0.5).extended(scanCode);
  }

  void runMenu() { UTILITIES(app, "C:\\FILES", list.names, list.foundCount); }

  // PKZIP -vb and PKZIP -d as the stand-in does them.
  int stand_in(const std::string& line, bool) {
    screensAtRuns.push_back(console.cells());
    if (line.rfind("PKZIP -vb ", 0) == 0) {
      std::string text = "Archive: x\n\n Length  Method    Size Ratio Date      Time   Name\n ------  ------\n";
      for (const std::string& name : members) text += "     10  Stored      10   0%  03-15-93  12:00  " + name + "\n";
      text += " ------         -------  ---                   -------\n     70            70   0%   7 files\n";
      file("c/FILES/QELZIP.LIS", text);
      return 0;
    }
    if (line.rfind("PKZIP -d ", 0) == 0) {
      for (const auto& [name, status] : deleteStatus) {
        if (line.find(" " + name + " > NUL") != std::string::npos && status != 0) {
          shell.write("PKZIP: GAME.ZIP: cannot delete " + name + "\n");
          return status;
        }
      }
    }
    return 0;
  }

  std::vector<std::string> deletions() const {
    std::vector<std::string> lines;
    for (const std::string& line : shell.commandLines()) {
      if (line.rfind("PKZIP -d ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  ZipList list;
};

}  // namespace qel::testing
