// Reading QEL.CFG for an unattended run.
#include "batch/program/BatchSettings.h"

#include <filesystem>

#include "settings/ConfigFile.h"
#include "toolkit/dos/DosFs.h"

namespace qel {
namespace {

// The unattended run speaks to the host's operator: files are named by their
// host paths, not by the DOS paths (aliases and all) QEL works with.
std::string hostPathOf(const App& app, const std::string& dosPath) {
  // The DOS path is resolved as an existing file first, then as a new one, a return of 0 meaning
  // it resolved; when neither works, the DOS path itself is shown.
  std::filesystem::path host;
  if (app.fs.drives().resolveExisting(dosPath, host) == 0 || app.fs.drives().resolveNew(dosPath, host) == 0)
    return host.string();
  return dosPath;
}

}  // namespace

std::optional<Settings> readBatchSettings(const App& app, std::string& problem) {
  // The host path only names the file in messages; the file is looked up and read by its DOS path.
  const std::string path = hostPathOf(app, app.ConfigPath);
  const std::string& dosPath = app.ConfigPath;
  const std::string advice = "; run qel on a terminal to make one";
  if (dosPath.empty()) {
    problem = "no program directory for QEL.CFG";
    return std::nullopt;
  }
  if (!FILEEXISTS(app.fs, dosPath)) {
    problem = path + " not found" + advice;
    return std::nullopt;
  }
  const std::optional<std::string> text = readDosFile(app.fs, dosPath);
  if (!text) {
    problem = path + " cannot be read";
    return std::nullopt;
  }
  const std::vector<std::string> items = configItems(*text);
  // The first item must be the version string, so an empty file and a file of another version get
  // the same message.
  if (items.empty() || items.front() != kConfigVersion) {
    problem = path + " is not a QEL " + std::string(kConfigVersion) + " configuration" + advice;
    return std::nullopt;
  }
  std::optional<Settings> settings = settingsFromItems(items);
  // settingsFromItems giving nothing is reported as too few items.
  if (!settings) problem = path + " holds fewer than " + std::to_string(kConfigItems) + " items" + advice;
  return settings;
}

std::vector<std::string> checkBatchSettingFiles(App& app) {
  std::vector<std::string> warnings;
  const std::string directory = app.programDirectory();
  // The comment file is looked up in the program directory; when it is absent, addComment is set
  // to "No" for this run, so comments are cleared.
  if (isYes(app.settings.addComment) && !FILEEXISTS(app.fs, directory + app.settings.commentFile)) {
    warnings.push_back("ZIP comment file " + hostPathOf(app, directory + app.settings.commentFile) +
                       " not found: comments are cleared this run");
    app.settings.addComment = "No";
  }
  if (isYes(app.settings.insertAd)) {
    const std::string path = directory + app.settings.adFile;
    if (FILEEXISTS(app.fs, path)) {
      // AdFilePath is set only when the ad file exists; otherwise insertAd is switched to "No".
      app.AdFilePath = path;
    } else {
      warnings.push_back("BBS ad file " + hostPathOf(app, path) + " not found: no ad file is inserted this run");
      app.settings.insertAd = "No";
    }
  }
  return warnings;
}

}  // namespace qel
