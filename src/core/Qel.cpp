// The run: start-up in its order, then the loop, the batch and the outcome.
#include "core/Qel.h"

#include "core/CheckSettingFiles.h"
#include "core/LoadSettings.h"
#include "core/MainLoop.h"
#include "core/StartUp.h"
#include "toolkit/Screen.h"

namespace qel {

int runQel(App& app, const std::string& commandTail, const BatchProcedures& procedures) {
  app.console.setColours(White, Black);
  app.console.clearScreen();
  app.SettingsPage = 1;
  settleWorkDirectory(app, commandTail);
  LOADSETTINGS(app);
  CHECKSETTINGFILES(app);
  app.ScratchName = "\\QEL-DIR";

  if (runMainLoop(app, procedures)) startProcessing(app, procedures);
  showOutcome(app);
  return 0;
}

}  // namespace qel
