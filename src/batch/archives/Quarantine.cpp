// Moving an archive into quarantine without overwriting anything.
#include "batch/archives/Quarantine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/host/ProgramHome.h"
#include "toolkit/host/UniqueFd.h"
#include "toolkit/host/WriteAll.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

constexpr int kMostSuffixes = 9999;

// GAME.ZIP, then GAME.1.ZIP, GAME.2.ZIP ...
fs::path candidate(const fs::path& directory, const fs::path& name, int number) {
  if (number == 0) return directory / name;
  return directory / (name.stem().string() + "." + std::to_string(number) + name.extension().string());
}

std::string systemText(int error) { return std::strerror(error); }

// Copies the archive's bytes into target, which must not exist yet, with
// the archive's mode and times, and flushes it to disk. 0 or errno; EEXIST
// when the name was taken meanwhile. A half copy is removed.
int copyInto(const fs::path& archive, const fs::path& target) {
  const UniqueFd from(::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat status {};
  if (!from || ::fstat(from.get(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return EINVAL;
  const UniqueFd to(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
  if (!to) return errno;
  int error = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(from.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    if (!host::writeAll(to.get(), std::string_view(buffer, static_cast<std::size_t>(got)))) {
      error = errno != 0 ? errno : EIO;
      break;
    }
  }
  const struct timespec times[2] = {status.st_atim, status.st_mtim};
  if (error == 0 && (::fchmod(to.get(), status.st_mode & 07777) != 0 || ::futimens(to.get(), times) != 0 ||
                     ::fsync(to.get()) != 0)) {
    error = errno;
  }
  if (error != 0) ::unlink(target.c_str());
  return error;
}

// The directory entry itself reaches the disk, so that a crash cannot lose
// the copy after the original is gone.
void flushDirectory(const fs::path& directory) {
  const UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

// 0, EEXIST when the name is taken, or another errno. The rename never
// replaces a file; where the file system cannot promise that, a hard link
// (which never replaces either) and an unlink do the same.
int moveOnce(const fs::path& archive, const fs::path& target) {
  if (::renameat2(AT_FDCWD, archive.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    if (::link(archive.c_str(), target.c_str()) == 0) {
      if (::unlink(archive.c_str()) == 0) return 0;
      error = errno;
      ::unlink(target.c_str());
      return error;
    }
    error = errno;
  }
  if (error != EXDEV && error != EPERM) return error;
  error = copyInto(archive, target);
  if (error != 0) return error;
  flushDirectory(target.parent_path());
  if (::unlink(archive.c_str()) != 0) {
    error = errno;
    ::unlink(target.c_str());  // the archive stays where it was, and only there
    return error;
  }
  return 0;
}

}  // namespace

QuarantineMove moveToQuarantine(const fs::path& archive, const fs::path& directory) {
  QuarantineMove move;
  if (const std::error_code error = host::makePrivateDirectory(directory)) {
    move.problem = "cannot make the quarantine directory " + directory.string() + ": " + error.message();
    return move;
  }
  for (int number = 0; number <= kMostSuffixes; ++number) {
    const fs::path target = candidate(directory, archive.filename(), number);
    const int error = moveOnce(archive, target);
    if (error == 0) {
      move.movedTo = target;
      return move;
    }
    if (error != EEXIST) {
      move.problem = "cannot move it to " + directory.string() + ": " + systemText(error);
      return move;
    }
  }
  move.problem = "cannot move it to " + directory.string() + ": every name for it is taken";
  return move;
}

}  // namespace qel
