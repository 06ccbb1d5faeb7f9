// A whole program state for flow tests: the App on a script device that
// keeps every frame, a temporary C: and D:, and a shell that only records.
#pragma once

#include "state/App.h"
#include "support/ScreenProbe.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/shell/RecordingShell.h"
#include "support/TempDrives.h"

namespace qel::testing {

class AppOnDrives : public TempDrives {
 protected:
  FrameRecorder device;
  Console console{device};
  DosFs fs{dos::Drives(driveMap())};
  RecordingShell shell;
  App app{console, fs, shell};

  // The work directory as the program reads it.
  std::string workDir() const { return GETDIR(fs, GETDRIVE(fs)); }
};

}  // namespace qel::testing
