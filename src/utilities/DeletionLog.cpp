// Appending a failed deletion to QEL.LOG.
#include "utilities/DeletionLog.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/dos/DosFs.h"

namespace qel {
namespace {

// Local time as "YYYY-MM-DD HH:MM:SS", 19 characters and the terminating null, which the 32-byte
// buffer holds with room to spare.
std::string localTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

bool logFailedDeletion(App& app, std::string_view workDirectory, std::string_view commandLine, int status,
                       std::string_view message) {
  std::filesystem::path host;
  // When the DOS path cannot be mapped to a host file, nothing is written and the caller learns it
  // from false.
  if (app.fs.drives().resolveNew(app.programDirectory() + "QEL.LOG", host) != 0) return false;
  // Append mode adds each call's block after the earlier ones; binary keeps the bare "\n" line
  // ends as written.
  std::ofstream out(host, std::ios::binary | std::ios::app);
  out << "=== QEL member deletion " << localTimeStamp() << "\nWork directory: " << workDirectory << "\n"
      << commandLine << "\n  exit status " << status << "\n";
  if (!message.empty()) out << "    " << message << "\n";
  // Flushed before the test so that a failed write shows in the stream's state rather than only at
  // close.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace qel
