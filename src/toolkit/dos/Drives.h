// The drive map: DOS drive letters over host directories, one current
// directory per drive, and the translation between DOS paths and host paths.
// Shared by qel and the tools it ships, so that a DOS path or alias means the
// same host file to every program.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "toolkit/dos/DosErrors.h"

namespace qel::dos {

class Drives {
 public:
  // Drive letter ('A'-'Z') -> host directory.
  using DriveMap = std::map<char, std::filesystem::path>;

  // The current drive is the first drive (in letter order) whose directory
  // holds the process's working directory, and its current directory is
  // that working directory; when no drive holds it, the first drive at its
  // root (the process is not moved until a drive is selected).
  explicit Drives(const DriveMap& map);

  // Drive map from QEL_DRIVES ("C=/srv/bbs;D=/mnt/cdrom"), else C: = host "/";
  // current drive and its directory from the process's working directory.
  static Drives fromEnvironment();
  // The entries of a QEL_DRIVES text that name a letter and an absolute
  // directory; the others are left out.
  static DriveMap parseDriveMap(std::string_view text);

  // A path as a person or a command line gives it: a DOS path (C:\BBS\GAME.ZIP,
  // C:GAME.ZIP, \BBS, BBS\GAME.ZIP, GAME.ZIP; any case; aliases understood) or
  // a host path beginning with '/'. Returns 0 and sets host to the existing
  // entry's host path, else a DOS error code (2, 3, 5, 15, 21) and host unchanged.
  // A symbolic link is never followed as a directory of a DOS path; as the
  // last component it is the link itself.
  int resolveExisting(std::string_view path, std::filesystem::path& host) const;
  // Same for an entry that may not exist yet (output file, directory to
  // create): every component but the last must exist; a last component that
  // matches no entry becomes that name in upper case (host paths as given).
  int resolveNew(std::string_view path, std::filesystem::path& host) const;
  // A program's file argument: a host path that names an existing entry
  // exactly (absolute, or relative to the working directory: "game.zip",
  // "./My Game.zip") is that entry; only when there is none is the text read
  // as resolveExisting() and resolveNew() read it, with DOS names, any case
  // and aliases. So in a folder holding both game.zip and GAME.ZIP each name
  // means its own file.
  int resolveExistingArgument(std::string_view path, std::filesystem::path& host) const;
  int resolveNewArgument(std::string_view path, std::filesystem::path& host) const;
  // DOS form of a host path (C:\SRV\BBS\GAME.ZIP, aliases where needed), "" when no drive holds it.
  std::string dosPathOf(const std::filesystem::path& host) const;
  // The 8.3 DOS name (upper case or alias) of a host directory entry.
  std::string dosNameOf(const std::filesystem::path& host) const;
  // DOS form of a host path on a given drive (drives may overlap), "" when
  // that drive does not hold it.
  std::string dosPathOn(int drive, const std::filesystem::path& host) const;
  // An existing directory as a person types it (DOS path, or host path held
  // by a drive): the drive it is on and its host path. A symbolic link is
  // not a directory here. 0 or a DOS error code (3 for a file).
  int resolveDirectory(std::string_view path, int& drive, std::filesystem::path& host) const;

  // Drives are numbered 0 = A to 25 = Z; -1 when no drive is mapped at all.
  int currentDrive() const { return current_; }
  bool hasDrive(int drive) const;
  // 0 when the drive's directory is there and readable, 15 for a drive that
  // is not mapped, 21 (not ready) for a mapped directory that is missing or
  // unreadable.
  int driveStatus(int drive) const;
  std::filesystem::path driveRoot(int drive) const;
  // The drive's current host directory; for the current drive the process's
  // working directory. Empty for a drive that is not mapped.
  std::filesystem::path currentDirectory(int drive) const;
  // The first drive (in letter order) whose directory holds the host path, else -1.
  int driveOf(const std::filesystem::path& host) const;

  // Makes the drive current and moves the process to its current directory
  // (or its root when that has gone). Returns 0 or a DOS error code; on an
  // error nothing changes.
  int selectDrive(int drive);
  // Makes a host directory the current directory of the drive that holds it;
  // the process moves there when that drive is current. 0 or a DOS error code.
  int setCurrentDirectory(const std::filesystem::path& hostDirectory);
  // The same on a given drive that holds the directory.
  int setCurrentDirectory(int drive, const std::filesystem::path& hostDirectory);
  // Selects the drive that holds the host directory and makes it current there.
  int enterDirectory(const std::filesystem::path& hostDirectory);

 private:
  struct Drive {
    bool mapped = false;
    std::filesystem::path root;
    std::filesystem::path current;
  };

  int resolve(std::string_view path, bool forNew, std::filesystem::path& host) const;
  int resolveHostPath(std::string_view path, bool forNew, std::filesystem::path& host) const;

  std::array<Drive, 26> drives_{};
  int current_ = -1;
};

}  // namespace qel::dos
