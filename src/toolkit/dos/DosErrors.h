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
// Not a DOS code (DOS says "path not found"): a directory that exists on the
// host but whose DOS path is longer than DOS allows. QEL says so, and how to
// reach it, instead of claiming it is not there.
inline constexpr int kPathTooLong = 206;

// "file not found" and the like, for one-line error messages.
std::string dosErrorText(int code);

}  // namespace qel::dos
