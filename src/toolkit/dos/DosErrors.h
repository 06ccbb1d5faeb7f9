// DOS error codes the drive map and the file services report, and their
// one-line texts.
#pragma once

#include <string>

namespace qel::dos {

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kDriveNotReady = 21;  // critical error 2 + 19

// "file not found" and the like, for one-line error messages.
std::string dosErrorText(int code);

}  // namespace qel::dos
