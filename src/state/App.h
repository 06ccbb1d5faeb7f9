// The state the whole program shares, and the platform it runs on. One App
// lives for the run; every procedure takes it (or the piece it needs).
#pragma once

#include <random>
#include <string>

#include "state/Settings.h"
#include "state/ZipList.h"
#include "toolkit/screen/Console.h"

namespace qel {

class DosFs;
class Shell;

struct App {
  App(Console& console, DosFs& fs, Shell& shell) : console(console), fs(fs), shell(shell) {}

  Console& console;
  DosFs& fs;
  Shell& shell;

  Settings settings;
  ZipList zipList;

  std::string ConfigPath;             // program directory + "QEL.CFG"
  std::string AdFilePath;             // full path of the ad file, when it exists
  std::string ScratchName = "\\QEL-DIR";
  std::string AbortFlag;              // "Y" after Escape stopped a run
  int SettingsPage = 1;               // page of the settings panel, 1 or 2
  std::string ConfigStatus;           // "Done" or "Not Done"
  // The configuration dialogue's answers so far: empty at start, kept after
  // a rejected dialogue, emptied after a confirmed one.
  Settings configCopies;

  std::mt19937 random{std::random_device{}()};  // pivots of the ZIP list sort

  // ConfigPath without "QEL.CFG": a path ending in "\", or empty.
  std::string programDirectory() const {
    return ConfigPath.size() >= 7 ? ConfigPath.substr(0, ConfigPath.size() - 7) : std::string();
  }
};

}  // namespace qel
