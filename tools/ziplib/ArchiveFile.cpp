// The archive's libzip source: reads from the archive, writes to a temporary
// file beside it, and renames that over the archive only on commit.
#include "ziplib/ArchiveFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <exception>
#include <vector>

#include "toolkit/host/WriteAll.h"
#include "ziplib/ShownName.h"
#include "ziplib/ToolError.h"

namespace qel::zip {
namespace {

constexpr std::size_t kIoPiece = 1 << 20;
// What a read that does not continue the last one fetches: libzip reads
// every member's local header (a few dozen bytes, one member after another)
// before it writes, and a whole piece for each was as much reading and
// copying as the archive itself.
constexpr std::size_t kScatteredPiece = 4 << 10;
constexpr zip_uint64_t kWritebackPiece = 8 << 20;

std::string nameOf(const std::filesystem::path& path) { return shownName(path.filename().string()); }

std::uint64_t freeBytes(const std::filesystem::path& directory) {
  struct statvfs info {};
  if (::statvfs(directory.c_str(), &info) != 0) return UINT64_MAX;  // unknown: let the write decide
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

void syncDirectory(const std::filesystem::path& directory) {
  UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
}

std::string temporaryPrefix(const std::filesystem::path& archive) { return "." + archive.filename().string() + "."; }

// Removes the temporary files that PKZIPs killed before their rename left
// beside the archive (complete copies, some with the archive's mode). Called
// with the archive's lock held, so no other PKZIP is writing one now; and a
// live PKZIP holds a lock on its own temporary file, which is then kept.
void removeStaleTemporaries(const std::filesystem::path& archive) {
  const std::string prefix = temporaryPrefix(archive);
  UniqueFd directory(::open(archive.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(archive.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    UniqueFd temp(::openat(directory.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!temp || ::fstat(temp.get(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (::flock(temp.get(), LOCK_EX | LOCK_NB) == 0) ::unlinkat(directory.get(), name.c_str(), 0);
  }
}

// What zip_source_make_command_bitmap would say, without its variadic call.
zip_int64_t supportedCommands() {
  zip_int64_t bitmap = 0;
  for (const zip_source_cmd_t command :
       {ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
        ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
        ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE,
        ZIP_SOURCE_ACCEPT_EMPTY})
    bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(command);
  return bitmap;
}

}  // namespace

ArchiveFile::ArchiveFile(std::filesystem::path path, bool forUpdate) {
  // error_ starts zeroed, as zip_error_init leaves it: opening and locking
  // never call libzip, which a comment change in place does not load.
  std::error_code ignored;
  // Through a symbolic link the real file is rewritten, and the link stays.
  std::filesystem::path real = std::filesystem::canonical(path, ignored);
  path_ = real.empty() ? std::move(path) : std::move(real);
  const std::string name = nameOf(path_);

  // Another PKZIP may replace the archive between our open and our lock; the
  // lock then holds a file that no longer has the name, and a rewrite from
  // it would undo the other's change. Such a lock is let go and the new file
  // opened, a few times before giving up.
  for (int attempt = 0;; ++attempt) {
    openOnce(name, forUpdate);
    if (!forUpdate) return;
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0)
      throw ToolError(name + ": archive is in use by another program");
    struct stat named {};
    if (::stat(path_.c_str(), &named) == 0 && named.st_dev == status_.st_dev && named.st_ino == status_.st_ino) {
      removeStaleTemporaries(path_);
      return;
    }
    if (attempt == 2) throw ToolError(name + ": archive is in use by another program");
  }
}

void ArchiveFile::openOnce(const std::string& name, bool forUpdate) {
  // Non-blocking, so that a FIFO or a device is refused below instead of
  // waiting in open() for a writer; reads of a regular file never block.
  fd_.reset(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd_) {
    if (errno == ENOENT) throw ToolError(name + ": file not found");
    throw ToolError(name + ": cannot open: " + systemText(errno));
  }
  if (::fstat(fd_.get(), &status_) != 0) throw ToolError(name + ": " + systemText(errno));
  if (!S_ISREG(status_.st_mode)) throw ToolError(name + ": not a ZIP archive (not a file)");
  // The DOS read-only attribute is the absence of every write bit; it holds
  // even for the superuser, whom access() would let through.
  if (forUpdate && ((status_.st_mode & 0222) == 0 || ::access(path_.c_str(), W_OK) != 0))
    throw ToolError(name + ": archive is read-only");
}

ArchiveFile::~ArchiveFile() {
  discardTemp();
  if (error_.str != nullptr) zip_error_fini(&error_);
}

zip_source_t* ArchiveFile::makeSource(zip_error_t* error) { return zip_source_function_create(&callback, this, error); }

zip_int64_t ArchiveFile::callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* file = static_cast<ArchiveFile*>(self);
  try {
    return file->handle(data, length, command);
  } catch (const std::exception& e) {
    return file->fail(ZIP_ER_INTERNAL, 0, e.what());
  }
}

zip_int64_t ArchiveFile::fail(int zipError, int systemError, std::string reason) {
  zip_error_set(&error_, zipError, systemError);
  failure_ = std::move(reason);
  return -1;
}

zip_int64_t ArchiveFile::handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_OPEN:
      readOffset_ = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return readData(data, length);
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t offset = zip_source_seek_compute_offset(
          readOffset_, static_cast<zip_uint64_t>(status_.st_size), data, length, &error_);
      if (offset < 0) return -1;
      readOffset_ = static_cast<zip_uint64_t>(offset);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(readOffset_);
    case ZIP_SOURCE_STAT: {
      auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
      if (stat == nullptr) return -1;
      zip_stat_init(stat);
      stat->size = static_cast<zip_uint64_t>(status_.st_size);
      stat->mtime = status_.st_mtime;
      stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_FREE:
      return 0;  // the ArchiveFile object owns itself
    case ZIP_SOURCE_ACCEPT_EMPTY:
      return 0;  // an empty file is not an archive
    case ZIP_SOURCE_SUPPORTS:
      return supportedCommands();
    case ZIP_SOURCE_BEGIN_WRITE:
      return beginWrite();
    case ZIP_SOURCE_WRITE:
      return writeData(data, length);
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error_);
      if (args == nullptr) return -1;
      if (!flushWrites()) return -1;
      if (::lseek(temp_.get(), static_cast<off_t>(args->offset), args->whence) < 0)
        return fail(ZIP_ER_SEEK, errno, nameOf(path_) + ": " + systemText(errno));
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      if (!flushWrites()) return -1;
      const off_t offset = ::lseek(temp_.get(), 0, SEEK_CUR);
      if (offset < 0) return fail(ZIP_ER_TELL, errno, nameOf(path_) + ": " + systemText(errno));
      return offset;
    }
    case ZIP_SOURCE_COMMIT_WRITE:
      return commitWrite();
    case ZIP_SOURCE_ROLLBACK_WRITE:
      discardTemp();
      return 0;
    case ZIP_SOURCE_REMOVE:
      return fail(ZIP_ER_INVAL, 0, nameOf(path_) + ": an archive must keep at least one member");
    default:
      return fail(ZIP_ER_OPNOTSUPP, 0, "unsupported archive operation");
  }
}

zip_int64_t ArchiveFile::beginWrite() {
  const std::filesystem::path directory = path_.parent_path();
  const std::uint64_t available = freeBytes(directory);
  if (options_.expectedBytes > available)
    return fail(ZIP_ER_WRITE, ENOSPC,
                nameOf(path_) + ": not enough room on disk (" + std::to_string(options_.expectedBytes) +
                    " bytes needed, " + std::to_string(available) + " free)");

  std::string pattern = (directory / (temporaryPrefix(path_) + "XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // Mode 0600 until commitWrite gives it the archive's mode; locked so that
  // other PKZIPs see it is alive (see removeStaleTemporaries).
  temp_.reset(::mkostemp(buffer.data(), O_CLOEXEC));
  if (!temp_) return fail(ZIP_ER_TMPOPEN, errno, nameOf(path_) + ": cannot create a temporary file: " + systemText(errno));
  tempPath_ = buffer.data();
  ::flock(temp_.get(), LOCK_EX | LOCK_NB);
  return 0;
}

int ArchiveFile::beginOwnWrite(CommitOptions options) {
  options_ = std::move(options);
  if (beginWrite() != 0) throw ToolError(failure_);
  return temp_.get();
}

void ArchiveFile::commitOwnWrite() {
  if (commitWrite() != 0) throw ToolError(failure_);
}

zip_int64_t ArchiveFile::readData(void* data, zip_uint64_t length) {
  auto* into = static_cast<char*>(data);
  const std::size_t wanted = length > kIoPiece ? kIoPiece : static_cast<std::size_t>(length);
  if (readOffset_ < cacheStart_ || readOffset_ >= cacheStart_ + cached_) {
    const bool continuing = cached_ != 0 && readOffset_ == cacheStart_ + cached_;
    const std::size_t piece = continuing || wanted >= kScatteredPiece ? kIoPiece : kScatteredPiece;
    readCache_.resize(kIoPiece);
    cached_ = 0;
    ssize_t got = 0;
    do {
      got = ::pread(fd_.get(), readCache_.data(), piece, static_cast<off_t>(readOffset_));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return fail(ZIP_ER_READ, errno, nameOf(path_) + ": cannot read: " + systemText(errno));
    if (got == 0) return 0;
    cached_ = static_cast<std::size_t>(got);
    cacheStart_ = readOffset_;
  }
  const auto at = static_cast<std::size_t>(readOffset_ - cacheStart_);
  const std::size_t given = std::min(wanted, cached_ - at);
  std::copy_n(readCache_.data() + at, given, into);
  readOffset_ += given;
  return static_cast<zip_int64_t>(given);
}

zip_int64_t ArchiveFile::writeData(const void* data, zip_uint64_t length) {
  const auto* bytes = static_cast<const char*>(data);
  if (writeBuffer_.size() + length > kIoPiece && !flushWrites()) return -1;
  if (writeBuffer_.capacity() < kIoPiece) writeBuffer_.reserve(kIoPiece);
  writeBuffer_.insert(writeBuffer_.end(), bytes, bytes + length);
  if (writeBuffer_.size() >= kIoPiece && !flushWrites()) return -1;
  return static_cast<zip_int64_t>(length);
}

bool ArchiveFile::flushWrites() {
  const std::size_t done = writeBuffer_.size();
  if (!host::writeAll(temp_.get(), std::string_view(writeBuffer_.data(), done))) {
    writeBuffer_.clear();
    fail(ZIP_ER_WRITE, errno, nameOf(path_) + ": cannot write: " + systemText(errno));
    return false;
  }
  writeBuffer_.clear();
  // Start the disk on what is written while the rest is still being made,
  // so that the flush before the rename waits for the last pieces only.
  writtenSinceSync_ += done;
  if (writtenSinceSync_ >= kWritebackPiece) {
    ::sync_file_range(temp_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    writtenSinceSync_ = 0;
  }
  return true;
}

zip_int64_t ArchiveFile::commitWrite() {
  const std::string name = nameOf(path_);
  if (!flushWrites()) {
    discardTemp();
    return -1;
  }
  try {
    if (options_.finishTemp) options_.finishTemp(temp_.get());
  } catch (const std::exception& e) {
    discardTemp();
    return fail(ZIP_ER_WRITE, 0, e.what());
  }
  // Owner first (a change of owner clears set-id bits), then mode, then date.
  if (::fchown(temp_.get(), status_.st_uid, status_.st_gid) != 0)
    (void)!::fchown(temp_.get(), static_cast<uid_t>(-1), status_.st_gid);  // keep the group where permitted
  if (::fchmod(temp_.get(), status_.st_mode & 07777) != 0) {
    const int error = errno;
    discardTemp();
    return fail(ZIP_ER_WRITE, error, name + ": cannot set the mode: " + systemText(error));
  }
  // The old date is set on the temporary file, so a failure to keep it
  // fails the change while the archive is still as it was.
  if (options_.keepDate) {
    const struct timespec times[2] = {status_.st_atim, status_.st_mtim};
    if (::futimens(temp_.get(), times) != 0) {
      const int error = errno;
      discardTemp();
      return fail(ZIP_ER_WRITE, error, name + ": cannot keep the archive's date: " + systemText(error));
    }
  }
  if (::fsync(temp_.get()) != 0) {
    const int error = errno;
    discardTemp();
    return fail(ZIP_ER_WRITE, error, name + ": cannot write: " + systemText(error));
  }
  if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    discardTemp();
    return fail(ZIP_ER_RENAME, error, name + ": cannot replace the archive: " + systemText(error));
  }
  tempPath_.clear();
  syncDirectory(path_.parent_path());
  fd_ = std::move(temp_);
  ::fstat(fd_.get(), &status_);
  return 0;
}

void ArchiveFile::discardTemp() {
  writeBuffer_.clear();
  temp_.reset();
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace qel::zip
