// The DOS file services.
#include "toolkit/dos/DosFs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "toolkit/dos/DosText.h"

namespace qel {
using HostPath = std::filesystem::path;

namespace {

// A DOS text ends at its first code-0 character.
std::string_view untilNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// 0 and the drive and host directory when the path could be made current.
int directoryFor(const DosFs& dosFs, std::string_view path, int& drive, HostPath& host) {
  // A path that is empty before its NUL, such as "\0X", is not caught here; resolveDirectory
  // reports it as code 3 instead.
  if (path.empty()) return dos::kFileNotFound;
  const std::string_view typed = untilNul(path);
  // The typed text is measured before anything is resolved, so 67 or more characters fail without
  // touching the file system.
  if (typed.size() > kMaxDirectoryPath) return dos::kPathTooLong;
  if (const int status = dosFs.drives().resolveDirectory(typed, drive, host); status != 0) return status;
  // The typed text may be short and still lead somewhere DOS cannot keep as a
  // current directory (a relative path, a host path).
  const std::string dosPath = dosFs.drives().dosPathOn(drive, host);
  // The resolved DOS path is checked again. A typed host path is held to the 66-character limit,
  // and every path is held to the current-directory limit of 3 + 64 = 67 characters, so "C:\" plus
  // 64 characters passes and one more fails.
  if ((typed.front() == '/' && dosPath.size() > kMaxDirectoryPath) || tooLongForCurrent(dosPath)) {
    return dos::kPathTooLong;
  }
  // chdir needs search permission, so a directory without it exists but gives code 5.
  if (access(host.c_str(), X_OK) != 0) return dos::kAccessDenied;
  return 0;
}

}  // namespace

// Selecting the current drive again runs its chdir, so the working directory and the drive map
// agree; with no mapped drive the current drive is -1 and nothing is selected.
DosFs::DosFs(dos::Drives drives) : drives_(std::move(drives)) {
  if (drives_.currentDrive() >= 0) drives_.selectDrive(drives_.currentDrive());
}

std::string DosFs::dosFormOf(std::string_view typed) const {
  if (typed.empty() || typed.front() != '/') return std::string(typed);
  HostPath host;
  // Only an existing host path under a mapped drive is translated; dosPathOf gives "" outside
  // every drive, and then the typed text is returned.
  if (drives_.resolveExisting(typed, host) != 0) return std::string(typed);
  const std::string dosPath = drives_.dosPathOf(host);
  return dosPath.empty() ? std::string(typed) : dosPath;
}

std::string GETDRIVE(const DosFs& fs) {
  const int drive = fs.drives().currentDrive();
  // With no current drive (-1) this reports "C:".
  return std::string(1, static_cast<char>('A' + (drive >= 0 ? drive : 'C' - 'A'))) + ":";
}

std::string GETDIR(const DosFs& fs, std::string_view driveText) {
  const std::string drive = driveText.empty() ? GETDRIVE(fs) : dos::upper(driveText.substr(0, 1));
  const int number = drive[0] - 'A';
  // A character below 'A' gives a negative number and one past 'Z' gives 26 or more; both give "",
  // as does an unmapped or unready drive.
  if (number < 0 || number >= 26 || fs.drives().driveStatus(number) != 0) return {};
  return fs.drives().dosPathOn(number, fs.drives().currentDirectory(number));
}

bool FILEEXISTS(const DosFs& fs, std::string_view name) {
  const std::string_view typed = untilNul(name);
  if (typed.empty() || typed.size() > kMaxFileName) return false;
  HostPath host;
  if (fs.drives().resolveExisting(typed, host) != 0) return false;
  // Opening proves the file is readable, not only present; O_NONBLOCK keeps the open from waiting
  // on a FIFO.
  const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  // The opened descriptor is stat'ed, so the same object is classified; a directory is never a
  // file here.
  const bool isFile = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  close(fd);
  return isFile;
}

bool DIREXISTS(const DosFs& fs, std::string_view path) {
  int drive = -1;
  HostPath host;
  return directoryFor(fs, path, drive, host) == 0;
}

int directoryStatus(const DosFs& fs, std::string_view path) {
  int drive = -1;
  HostPath host;
  return directoryFor(fs, path, drive, host);
}

bool tooLongForCurrent(std::string_view dosPath) { return dosPath.size() > 3 + kMaxCurrentDirectory; }

void SETDRIVE(DosFs& fs, std::string_view driveText) {
  if (driveText.empty()) return;
  // "& 31" maps both 'C' and 'c' to 3, so either gives drive 2; selectDrive rejects any value that
  // is not a ready mapped drive.
  fs.drives().selectDrive((driveText[0] & 31) - 1);
}

void CHANGEDIR(DosFs& fs, std::string_view path, int& errorCode) {
  int drive = -1;
  HostPath host;
  errorCode = directoryFor(fs, path, drive, host);
  // kPathTooLong is QEL's own code, so CHANGEDIR reports it as 3.
  if (errorCode == dos::kPathTooLong) errorCode = dos::kPathNotFound;  // all DOS itself could say
  // Only a path that passed every check is stored; the process working directory moves only when
  // that drive is current.
  if (errorCode == 0) errorCode = fs.drives().setCurrentDirectory(drive, host);
}

void EXEPATH(const DosFs& fs, std::string& buffer, int& length) {
  std::error_code error;
  const HostPath self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string dosPath = error ? std::string() : dos::upper(fs.drives().dosPathOf(self));
  length = static_cast<int>(dosPath.size());
  if (dosPath.empty()) return;
  // A shorter buffer grows with blanks; a longer one keeps its characters past the path.
  if (buffer.size() < dosPath.size()) buffer.resize(dosPath.size(), ' ');
  buffer.replace(0, dosPath.size(), dosPath);
}

}  // namespace qel
