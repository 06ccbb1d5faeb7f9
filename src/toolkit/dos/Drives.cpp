// The drive map and the translation between DOS paths and host paths.
#include "toolkit/dos/Drives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "toolkit/dos/DirectoryListing.h"
#include "toolkit/dos/DosNames.h"

namespace qel::dos {
namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

int errorFromErrno(int error) {
  // Only permission failures become code 5; every other host error, ENOENT and ENOTDIR included,
  // reads as path not found.
  if (error == EACCES || error == EPERM) return kAccessDenied;
  return kPathNotFound;
}

std::vector<std::string_view> splitComponents(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one past the end so the last component is pushed. Empty components are kept, so "A\"
  // gives "A" and "", the empty last part that resolve reads as a trailing backslash.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isSeparator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The host directory as the kernel names it, so that it compares with the
// working directory; a missing one stays as written.
fs::path normalRoot(const fs::path& directory) {
  std::error_code error;
  fs::path canonical = fs::canonical(directory, error);
  if (!error) return canonical;
  return directory.lexically_normal();
}

fs::path workingDirectory() {
  std::error_code error;
  fs::path cwd = fs::current_path(error);
  return error ? fs::path() : cwd;
}

bool isWithin(const fs::path& host, const fs::path& root) {
  if (host.empty() || !host.is_absolute()) return false;
  const fs::path relative = host.lexically_normal().lexically_relative(root);
  // Purely lexical. A result starting with ".." lies outside the root, and an empty result means
  // no relation. The root itself gives ".", so a root lies within itself.
  return !relative.empty() && *relative.begin() != "..";
}

bool isRealDirectory(const fs::path& host) {
  struct stat info {};
  // lstat does not follow a final symbolic link, so a link to a directory is not a real directory
  // here.
  return lstat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

fs::path withoutTrailingSeparator(fs::path path) {
  path = path.lexically_normal();
  // Drops a trailing separator ("/a/b/" becomes "/a/b") but leaves "/" alone, so parent_path and
  // filename act on the last named component.
  if (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  return path;
}

}  // namespace

Drives::Drives(const DriveMap& map) {
  for (const auto& [letter, directory] : map) {
    const char upperLetter = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    // Letters are upper-cased; anything outside A-Z and any relative host directory are skipped.
    if (upperLetter < 'A' || upperLetter > 'Z' || !directory.is_absolute()) continue;
    Drive& drive = drives_[upperLetter - 'A'];
    drive.mapped = true;
    drive.root = normalRoot(directory);
    drive.current = drive.root;
  }
  const fs::path cwd = workingDirectory();
  // The drive holding the working directory becomes current, with that directory as its current
  // one; otherwise the lowest mapped letter, which starts at its root. With no mapped drive
  // current_ stays -1.
  current_ = driveOf(cwd);
  if (current_ >= 0) {
    drives_[current_].current = cwd;
    return;
  }
  for (int drive = 0; drive < 26; ++drive) {
    if (drives_[drive].mapped) {
      current_ = drive;
      break;
    }
  }
}

Drives::DriveMap Drives::parseDriveMap(std::string_view text) {
  DriveMap map;
  std::size_t start = 0;
  // "<=" lets an empty entry after a trailing ';' be reached and skipped. An entry must look like
  // "d=/srv/dos", which maps D to "/srv/dos".
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view entry = text.substr(start, end - start);
    start = end + 1;
    if (entry.size() < 3 || entry[1] != '=' || entry[2] != '/') continue;
    char letter = entry[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') continue;
    // A later entry for the same letter replaces an earlier one.
    map[letter] = fs::path(entry.substr(2));
  }
  return map;
}

Drives Drives::fromEnvironment() {
  const char* text = std::getenv("QEL_DRIVES");
  DriveMap map = text ? parseDriveMap(text) : DriveMap{};
  // Without any valid entry the host root "/" becomes drive C.
  if (map.empty()) map['C'] = "/";
  return Drives(map);
}

bool Drives::hasDrive(int drive) const { return drive >= 0 && drive < 26 && drives_[drive].mapped; }

int Drives::driveStatus(int drive) const {
  if (!hasDrive(drive)) return kInvalidDrive;
  const fs::path& root = drives_[drive].root;
  // A root counts as ready only if it is a directory itself, not a link to one, that can be listed
  // and entered; otherwise code 21.
  if (!isRealDirectory(root) || access(root.c_str(), R_OK | X_OK) != 0) return kDriveNotReady;
  return 0;
}

fs::path Drives::driveRoot(int drive) const { return hasDrive(drive) ? drives_[drive].root : fs::path(); }

fs::path Drives::currentDirectory(int drive) const {
  if (!hasDrive(drive)) return {};
  // For the current drive the process working directory wins while it lies inside the root, so a
  // chdir made elsewhere is seen; otherwise the stored directory is used.
  if (drive == current_) {
    fs::path cwd = workingDirectory();
    if (isWithin(cwd, drives_[drive].root)) return cwd;
  }
  return drives_[drive].current;
}

int Drives::driveOf(const fs::path& host) const {
  // Letters are tried in order, so with nested roots the lowest letter whose root contains the
  // path wins.
  for (int drive = 0; drive < 26; ++drive) {
    if (drives_[drive].mapped && isWithin(host, drives_[drive].root)) return drive;
  }
  return -1;
}

int Drives::resolveExisting(std::string_view path, fs::path& host) const { return resolve(path, false, host); }

int Drives::resolveNew(std::string_view path, fs::path& host) const { return resolve(path, true, host); }

namespace {
// The entry a host path names exactly, as an absolute path whose folders
// are resolved (the entry itself, a symbolic link included, is not); empty
// when there is no such entry.
fs::path exactHostEntry(std::string_view text) {
  if (text.empty()) return {};
  const std::string path(text);
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return {};
  std::error_code error;
  const fs::path full = fs::absolute(path, error);
  if (error) return {};
  const fs::path name = full.filename();
  // A path ending in ".", ".." or a separator names a folder, so the whole path is canonicalized;
  // otherwise only the parent is, and a symbolic link as the last component stays a link.
  if (name.empty() || name == "." || name == "..") {
    fs::path folder = fs::canonical(full, error);
    return error ? fs::path() : folder;
  }
  const fs::path parent = fs::canonical(full.parent_path(), error);
  return error ? fs::path() : parent / name;
}
}  // namespace

int Drives::resolveExistingArgument(std::string_view path, fs::path& host) const {
  // An argument naming an existing host entry exactly is used as it is; only otherwise is it read
  // as a DOS path.
  if (fs::path exact = exactHostEntry(path); !exact.empty()) {
    host = std::move(exact);
    return 0;
  }
  return resolveExisting(path, host);
}

int Drives::resolveNewArgument(std::string_view path, fs::path& host) const {
  if (fs::path exact = exactHostEntry(path); !exact.empty()) {
    host = std::move(exact);
    return 0;
  }
  return resolveNew(path, host);
}

int Drives::resolveHostPath(std::string_view text, bool forNew, fs::path& host) const {
  const fs::path path = withoutTrailingSeparator(fs::path(text));
  // "/" has nothing to look up and is returned as it is.
  if (!path.has_relative_path()) {
    host = path;
    return 0;
  }
  std::error_code error;
  const fs::path parent = fs::canonical(path.parent_path(), error);
  // A missing or unreadable parent becomes code 3 or 5 through errorFromErrno.
  if (error) return errorFromErrno(error.value());
  if (!fs::is_directory(parent, error)) return kPathNotFound;
  const fs::path full = parent / path.filename();
  struct stat info {};
  if (lstat(full.c_str(), &info) != 0) {
    // A missing last entry is allowed only when a new entry is wanted; other lstat failures map
    // through errorFromErrno.
    if (errno == ENOENT && forNew) {
      host = full;
      return 0;
    }
    return errno == ENOENT ? kFileNotFound : errorFromErrno(errno);
  }
  host = full;
  return 0;
}

int Drives::resolve(std::string_view path, bool forNew, fs::path& host) const {
  // An empty path gives 3 for a new entry and 2 for an existing one.
  if (path.empty()) return forNew ? kPathNotFound : kFileNotFound;
  if (path.front() == '/') return resolveHostPath(path, forNew, host);

  int drive = current_;
  std::string_view rest = path;
  // A "X:" prefix picks the drive; without it the current drive is used, and a current drive of -1
  // then fails driveStatus with 15.
  if (path.size() >= 2 && path[1] == ':') {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return kInvalidDrive;
    drive = letter - 'A';
    rest.remove_prefix(2);
  }
  if (const int status = driveStatus(drive); status != 0) return status;
  const fs::path& root = drives_[drive].root;

  // The host names below the root, walked one DOS component at a time.
  std::vector<std::string> below;
  // A leading separator starts at the root; otherwise the walk starts from the drive's current
  // directory, taken as host names below the root.
  if (!rest.empty() && isSeparator(rest.front())) {
    rest.remove_prefix(1);
  } else {
    const fs::path current = currentDirectory(drive);
    if (isWithin(current, root)) {
      for (const fs::path& part : current.lexically_relative(root)) {
        if (part != ".") below.push_back(part.string());
      }
    }
  }
  std::vector<std::string_view> parts = rest.empty() ? std::vector<std::string_view>{} : splitComponents(rest);
  bool mustBeDirectory = false;
  // A trailing separator is dropped, but the result must then be a real directory.
  if (!parts.empty() && parts.back().empty()) {  // one trailing backslash
    parts.pop_back();
    mustBeDirectory = true;
  }

  auto hostOf = [&root, &below] {
    fs::path result = root;
    for (const std::string& name : below) result /= name;
    return result;
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size() && !mustBeDirectory;
    const std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      // ".." above the root fails with 3 rather than staying at the root.
      if (below.empty()) return kPathNotFound;
      below.pop_back();
      continue;
    }
    const auto name = canonicalDosName(part);
    // An invalid name gives 2 when it is the last part of a lookup of an existing entry, and 3
    // otherwise.
    if (!name) return last && !forNew ? kFileNotFound : kPathNotFound;
    const fs::path directory = hostOf();
    // Each part lists its host directory and compares DOS names, so twins and aliases resolve
    // exactly as they are shown. "GAME.ZIP" finds host "game.zip" when it has no twin.
    const DirectoryListing listing = listDirectory(directory);
    if (listing.error != 0) return errorFromErrno(listing.error);
    const ListedEntry* match = nullptr;
    for (const ListedEntry& entry : listing.entries) {
      if (entry.dosName != *name) continue;
      // Two entries under one name (an alias that collides): refuse rather
      // than guess which file is meant.
      if (match != nullptr) return kAccessDenied;
      match = &entry;
    }
    if (match == nullptr) {
      if (!last) return kPathNotFound;
      if (!forNew) return kFileNotFound;
      // A new last entry takes its canonical DOS name as its host name, so "new.txt" gives
      // "NEW.TXT".
      host = directory / *name;
      return 0;
    }
    // Parts before the last must be real directories, so a symbolic link to a directory there
    // stops the walk with 3.
    if (!last && !isRealDirectory(directory / match->hostName)) return kPathNotFound;
    below.push_back(match->hostName);
  }
  const fs::path result = hostOf();
  if (mustBeDirectory && !isRealDirectory(result)) return kPathNotFound;
  host = result;
  return 0;
}

std::string Drives::dosPathOf(const fs::path& host) const { return dosPathOn(driveOf(withoutTrailingSeparator(host)), host); }

std::string Drives::dosPathOn(int drive, const fs::path& host) const {
  const fs::path path = withoutTrailingSeparator(host);
  if (!hasDrive(drive) || !isWithin(path, drives_[drive].root)) return {};
  // Builds "X:\" followed by each part's DOS name, looked up in its own parent so twins and
  // aliases come out as a listing shows them; the root itself gives "X:\", and a path outside the
  // drive gives "".
  std::string dosPath(1, static_cast<char>('A' + drive));
  dosPath += ":\\";
  fs::path directory = drives_[drive].root;
  bool first = true;
  for (const fs::path& part : path.lexically_relative(directory)) {
    if (part == ".") continue;
    if (!first) dosPath += '\\';
    dosPath += dosNameInDirectory(directory, part.string());
    directory /= part;
    first = false;
  }
  return dosPath;
}

std::string Drives::dosNameOf(const fs::path& host) const {
  const fs::path path = withoutTrailingSeparator(host);
  // The root has no name and gives "".
  if (!path.has_relative_path()) return {};
  return dosNameInDirectory(path.parent_path(), path.filename().string());
}

int Drives::selectDrive(int drive) {
  if (const int status = driveStatus(drive); status != 0) return status;
  // The current directory is read before chdir because, for the current drive, currentDirectory
  // reads the working directory that chdir changes.
  const fs::path leaving = current_ >= 0 ? currentDirectory(current_) : fs::path();
  fs::path target = currentDirectory(drive);
  // If the remembered directory cannot be entered, the root is tried; if that also fails, code 21
  // and no state changes.
  if (chdir(target.c_str()) != 0) {
    target = drives_[drive].root;
    if (chdir(target.c_str()) != 0) return kDriveNotReady;
  }
  if (current_ >= 0 && current_ != drive) drives_[current_].current = leaving;
  drives_[drive].current = target;
  current_ = drive;
  return 0;
}

int Drives::resolveDirectory(std::string_view path, int& drive, fs::path& host) const {
  fs::path found;
  if (const int status = resolveExisting(path, found); status != 0) {
    // Code 2 becomes 3, because here the path names a directory.
    return status == kFileNotFound ? kPathNotFound : status;
  }
  int on = current_;
  if (!path.empty() && path.front() == '/') {
    on = driveOf(found);
  } else if (path.size() >= 2 && path[1] == ':') {
    // "| 0x20" lower-cases the letter; resolveExisting has already rejected anything that is not a
    // letter.
    on = (path[0] | 0x20) - 'a';
  }
  // An existing file resolves too, but it is refused here because it is not a directory.
  if (!hasDrive(on) || !isRealDirectory(found)) return kPathNotFound;
  drive = on;
  host = found;
  return 0;
}

int Drives::setCurrentDirectory(const fs::path& hostDirectory) {
  return setCurrentDirectory(driveOf(withoutTrailingSeparator(hostDirectory)), hostDirectory);
}

int Drives::setCurrentDirectory(int drive, const fs::path& hostDirectory) {
  const fs::path path = withoutTrailingSeparator(hostDirectory);
  // The directory must lie inside that drive's root, so this cannot move a drive outside its own
  // tree.
  if (!hasDrive(drive) || !isWithin(path, drives_[drive].root)) return kPathNotFound;
  if (const int status = driveStatus(drive); status != 0) return status;
  if (!isRealDirectory(path)) return kPathNotFound;
  if (access(path.c_str(), X_OK) != 0) return kAccessDenied;
  // Only the current drive moves the process; any other drive just remembers the directory for
  // later selection.
  if (drive == current_ && chdir(path.c_str()) != 0) return errorFromErrno(errno);
  drives_[drive].current = path;
  return 0;
}

int Drives::enterDirectory(const fs::path& hostDirectory) {
  const int drive = driveOf(withoutTrailingSeparator(hostDirectory));
  if (drive < 0) return kPathNotFound;
  const int previous = current_;
  const fs::path previousDirectory = currentDirectory(drive);
  // The directory is set on its drive first and then the drive is selected. If selection fails,
  // the drive's old directory and the previous current drive are restored.
  if (const int status = setCurrentDirectory(drive, hostDirectory); status != 0) return status;
  if (const int status = selectDrive(drive); status != 0) {
    drives_[drive].current = previousDirectory;
    current_ = previous;
    return status;
  }
  return 0;
}

}  // namespace qel::dos
