// Texts of the DOS error codes.
#include "toolkit/dos/DosErrors.h"

namespace qel::dos {

// Known codes get a fixed text; any other code falls back to its number, so 4 gives "DOS error 4".
std::string dosErrorText(int code) {
  switch (code) {
    case kFileNotFound: return "file not found";
    case kPathNotFound: return "path not found";
    case kAccessDenied: return "access denied";
    case kInvalidDrive: return "invalid drive";
    case kDriveNotReady: return "drive not ready";
    case kPathTooLong: return "too long for DOS - map a drive onto it with QEL_DRIVES";
    default: return "DOS error " + std::to_string(code);
  }
}

}  // namespace qel::dos
