// Hashing a file to add, and reading it again for libzip with the same digest.
#include "zip/archive/AddedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <algorithm>
#include <exception>

#include "zip/tool/ShownName.h"
#include "zip/tool/ToolError.h"

namespace qel::zip {
namespace {

constexpr std::size_t kPiece = 1 << 18;

zip_int64_t supportedCommands() {
  zip_int64_t bitmap = 0;
  for (const zip_source_cmd_t command : {ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
                                         ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS})
    bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(command);
  return bitmap;
}

}  // namespace

AddedFile::AddedFile(const std::filesystem::path& host, std::string memberName)
    : memberName_(std::move(memberName)), shown_(shownName(host.filename().string())) {
  // Non-blocking: a FIFO is refused as "not a file" instead of waiting.
  fd_.reset(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd_) throw ToolError(shown_ + (errno == ENOENT ? ": file not found" : ": cannot read: " + systemText(errno)));
  if (::fstat(fd_.get(), &status_) != 0 || !S_ISREG(status_.st_mode)) throw ToolError(shown_ + ": not a file");
  ContentDigest digest(kNewMarkVersion);
  std::vector<char> buffer(kPiece);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::pread(fd_.get(), buffer.data(), buffer.size(), static_cast<off_t>(total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError(shown_ + ": cannot read: " + systemText(errno));
    if (got == 0) break;
    digest.add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    total += static_cast<std::uint64_t>(got);
  }
  // The size read is the size stored: a file still growing is taken as read.
  status_.st_size = static_cast<off_t>(total);
  digest_ = digest.finish();
}

void AddedFile::readAgainInto(const std::function<void(std::string_view)>& sink) const {
  ContentDigest again(kNewMarkVersion);
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size())));
  std::uint64_t offset = 0;
  while (offset < size()) {
    // Never more than the size that was hashed: a file grown since is cut there.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size() - offset));
    const ssize_t got = ::pread(fd_.get(), buffer.data(), wanted, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError(shown_ + ": cannot read: " + systemText(errno));
    if (got == 0) throw ToolError(shown_ + ": the file changed while PKZIP was adding it");
    const std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
    again.add(piece);
    sink(piece);
    offset += static_cast<std::uint64_t>(got);
  }
  if (again.finish() != digest_) throw ToolError(shown_ + ": the file changed while PKZIP was adding it");
}

AddedFile::~AddedFile() {
  if (error_.str != nullptr) zip_error_fini(&error_);
}

zip_source_t* AddedFile::makeSource() { return zip_source_function_create(&callback, this, nullptr); }

zip_int64_t AddedFile::callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* file = static_cast<AddedFile*>(self);
  try {
    return file->handle(data, length, command);
  } catch (const std::exception& e) {
    return file->fail(e.what());
  }
}

zip_int64_t AddedFile::fail(std::string reason) {
  zip_error_set(&error_, ZIP_ER_INCONS, 0);
  failure_ = std::move(reason);
  return -1;
}

zip_int64_t AddedFile::handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_OPEN:
      offset_ = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return readAgain(data, length);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:  // this object owns itself
      return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t offset = zip_source_seek_compute_offset(offset_, size(), data, length, &error_);
      if (offset < 0) return -1;
      offset_ = static_cast<zip_uint64_t>(offset);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(offset_);
    case ZIP_SOURCE_STAT: {
      auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
      if (stat == nullptr) return -1;
      zip_stat_init(stat);
      stat->size = size();
      stat->mtime = status_.st_mtime;
      stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_SUPPORTS:
      return supportedCommands();
    default:
      zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

zip_int64_t AddedFile::readAgain(void* data, zip_uint64_t length) {
  // Never more than the size that was hashed: a file grown since is cut
  // there, and a file shrunk since fails below.
  const zip_uint64_t left = size() - std::min(offset_, size());
  const std::size_t wanted = static_cast<std::size_t>(std::min<zip_uint64_t>({length, left, static_cast<zip_uint64_t>(SSIZE_MAX)}));
  if (wanted == 0) return 0;
  ssize_t got = 0;
  do {
    got = ::pread(fd_.get(), data, wanted, static_cast<off_t>(offset_));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return fail(shown_ + ": cannot read: " + systemText(errno));
  if (got == 0) return fail(shown_ + ": the file changed while PKZIP was adding it");
  // A reading from the start hashes again; libzip may start over after a seek.
  if (offset_ == 0) {
    again_.emplace(kNewMarkVersion);
    hashedUpTo_ = 0;
  }
  if (again_ && offset_ == hashedUpTo_) {
    again_->add(std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(got)));
    hashedUpTo_ += static_cast<zip_uint64_t>(got);
  }
  offset_ += static_cast<zip_uint64_t>(got);
  if (offset_ == size()) {
    // Every byte given to libzip must be a byte the mark's digest covers.
    if (!again_ || hashedUpTo_ != size() || again_->finish() != digest_)
      return fail(shown_ + ": the file changed while PKZIP was adding it");
    again_.reset();
  }
  return got;
}

}  // namespace qel::zip
