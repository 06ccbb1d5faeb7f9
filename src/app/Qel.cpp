// The run: start-up in its order, then the loop, the batch and the outcome.
#include "app/Qel.h"

#include "settings/CheckSettingFiles.h"
#include "settings/LoadSettings.h"
#include "app/MainLoop.h"
#include "app/StartUp.h"
#include "toolkit/screen/Screen.h"

namespace qel {

int runQel(App& app, const std::string& commandTail, const ProcessingProcedures& procedures) {
  app.console.setColours(White, Black);
  app.console.clearScreen();
  app.SettingsPage = 1;
  settleWorkDirectory(app, commandTail);
  LOADSETTINGS(app);
  CHECKSETTINGFILES(app);
  app.ScratchName = "\\QEL-DIR";

  RunOutcome outcome;
  if (runMainLoop(app, procedures)) outcome = startProcessing(app, procedures);
  showOutcome(app, outcome);
  return 0;
}

}  // namespace qel
