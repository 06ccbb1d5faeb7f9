// The DOS file services over the drive map: current drive, current
// directory of a drive, file and directory tests, drive selection, change of
// directory with a DOS error code, and the running program's own path.
// Every service returns its outcome as a value; none prints or prompts.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/dos/Drives.h"

namespace qel {

class DosFs {
 public:
  // Moves the process into the current drive's current directory, so that
  // the working directory and the current drive agree from the start.
  explicit DosFs(dos::Drives drives);

  dos::Drives& drives() { return drives_; }
  const dos::Drives& drives() const { return drives_; }

  // A directory as a person typed it: a host path beginning with '/' that a
  // drive holds becomes its DOS form; anything else comes back unchanged.
  std::string dosFormOf(std::string_view typed) const;

 private:
  dos::Drives drives_;
};

// Longest name FILEEXISTS and longest path CHANGEDIR and DIREXISTS accept.
// A longer text is refused, never shortened: a cut path can name another,
// existing directory.
inline constexpr std::size_t kMaxFileName = 79;
inline constexpr std::size_t kMaxDirectoryPath = 66;
// Longest current directory DOS keeps, below the root ("C:\" not counted).
inline constexpr std::size_t kMaxCurrentDirectory = 64;

// The current drive as letter and colon ("C:").
std::string GETDRIVE(const DosFs& fs);
// The current directory of the drive named by the text's first character
// ("C:\", "C:\BBS\FILES"); of the current drive for an empty text; "" for a
// drive that does not exist or is not ready.
std::string GETDIR(const DosFs& fs, std::string_view driveText);
// True when the name is a file that can be opened for reading.
bool FILEEXISTS(const DosFs& fs, std::string_view name);
// True when the path could be made the current directory; changes nothing.
bool DIREXISTS(const DosFs& fs, std::string_view path);
// Why a path could not be made the current directory: 0 when it could, else
// the DOS error code, dos::kPathTooLong for a directory DOS cannot name.
int directoryStatus(const DosFs& fs, std::string_view path);
// True when the DOS path of a current directory is longer than DOS keeps.
bool tooLongForCurrent(std::string_view dosPath);
// Makes the drive named by the first character current; an empty text, or a
// drive that does not exist or is not ready, changes nothing.
void SETDRIVE(DosFs& fs, std::string_view driveText);
// Changes the current directory of the drive the path names (or of the
// current drive). errorCode: 0, or 2 for an empty path, 3 (also for a path
// too long for DOS), 5, 15, 21.
void CHANGEDIR(DosFs& fs, std::string_view path, int& errorCode);
// Writes the running program's full DOS path, upper case, over the start of
// the buffer (growing it when it is shorter) and sets length; length 0 and
// the buffer untouched when no drive holds the program.
void EXEPATH(const DosFs& fs, std::string& buffer, int& length);

}  // namespace qel
