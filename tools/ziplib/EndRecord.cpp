// Locating the end record and rewriting its comment in place.
#include "ziplib/EndRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "toolkit/host/WriteAll.h"
#include "ziplib/ToolError.h"
#include "ziplib/ZipBytes.h"

namespace qel::zip {
namespace {

constexpr std::size_t kRecordSize = 22;
constexpr std::string_view kEndSignature{"PK\x05\x06", 4};
constexpr std::string_view kZip64LocatorSignature{"PK\x06\x07", 4};
constexpr std::string_view kZip64EndSignature{"PK\x06\x06", 4};

// Where the first signature of a record that readers search for from the
// end starts, at or after from.
std::size_t firstSignature(std::string_view bytes, std::size_t from) {
  std::size_t first = std::string_view::npos;
  for (const std::string_view signature : {kEndSignature, kZip64LocatorSignature, kZip64EndSignature})
    first = std::min(first, bytes.find(signature, from));
  return first;
}

std::uint32_t le32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t le16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

bool readAt(int fd, char* data, std::size_t length, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd, data + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool writeAt(int fd, const char* data, std::size_t length, std::uint64_t offset) {
  return host::writeAllAt(fd, std::string_view(data, length), offset);
}

// A record is believable when its directory lies before it, or, for ZIP64
// archives, when the ZIP64 locator stands right in front of it.
bool plausible(const std::vector<char>& tail, std::size_t at, std::uint64_t tailStart) {
  const char* record = tail.data() + at;
  const std::uint32_t directorySize = le32(record + 12);
  const std::uint32_t directoryOffset = le32(record + 16);
  if (directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
    return at >= 20 && std::string_view(tail.data() + at - 20, 4) == kZip64LocatorSignature;
  }
  return static_cast<std::uint64_t>(directoryOffset) + directorySize <= tailStart + at;
}

}  // namespace

EndRecord findEndRecord(int fd, std::uint64_t fileSize, const std::string& label) {
  const std::uint64_t span = std::min<std::uint64_t>(fileSize, kRecordSize + kMaxComment + 20);
  const std::uint64_t tailStart = fileSize - span;
  std::vector<char> tail(static_cast<std::size_t>(span));
  if (span < kRecordSize || !readAt(fd, tail.data(), tail.size(), tailStart))
    throw ToolError(label + ": not a ZIP archive");
  const std::string_view bytes(tail.data(), tail.size());
  std::optional<std::size_t> found;
  for (std::size_t at = tail.size() - kRecordSize + 1; at-- > 0;) {
    if (bytes.substr(at, 4) != kEndSignature) continue;
    // Bytes after the comment are what an interrupted comment change leaves
    // (room made, or an old tail not yet cut); other readers ignore them and
    // the next change overwrites them, so they are accepted while the whole
    // tail would still fit in a comment.
    const std::size_t afterRecord = tail.size() - at - kRecordSize;
    if (le16(tail.data() + at + 20) > afterRecord || afterRecord > kMaxComment || !plausible(tail, at, tailStart))
      continue;
    found = at;
    break;
  }
  if (!found) throw ToolError(label + ": the archive's end record is not at its end; not changed");
  // Info-ZIP and zipfile search backwards from the end for these signatures
  // and take the first they meet: anything after the real record would lead
  // them to a directory the tools never looked at.
  if (firstSignature(bytes, *found + 1) != std::string_view::npos)
    throw misleadingArchive(label, "its comment holds another end record, which other ZIP readers take for the archive's end");
  return EndRecord{tailStart + *found, le16(tail.data() + *found + 20), std::string(bytes.substr(*found))};
}

std::string makeEndRecord(std::uint64_t entries, std::uint64_t directorySize, std::uint64_t directoryOffset,
                          std::string_view comment) {
  std::string end(kEndSignature);
  putLe16(end, 0);
  putLe16(end, 0);
  putLe16(end, entries);
  putLe16(end, entries);
  putLe32(end, directorySize);
  putLe32(end, directoryOffset);
  putLe16(end, comment.size());
  end += comment;
  return end;
}

void checkComment(std::string_view comment) {
  if (comment.size() > kMaxComment)
    throw ToolError("comment too long: more than " + std::to_string(kMaxComment) + " bytes");
  // The length field goes in front of the comment: with the comment's first
  // bytes it must not spell a signature either.
  std::string stored{static_cast<char>(comment.size() & 0xFF), static_cast<char>(comment.size() >> 8)};
  stored.append(comment);
  if (firstSignature(stored, 0) != std::string_view::npos)
    throw ToolError("comment refused: it holds the bytes PK followed by 5 6, 6 6 or 6 7, which ZIP readers take for the end record");
}

void replaceComment(int fd, const struct stat& status, std::string_view comment, bool keepDate,
                    const std::string& label, std::optional<std::string_view> expectedOld) {
  checkComment(comment);
  const EndRecord record = findEndRecord(fd, static_cast<std::uint64_t>(status.st_size), label);
  if (expectedOld && std::string_view(record.bytes).substr(kRecordSize, record.commentLength) != *expectedOld)
    throw ToolError(label + ": the archive's end record is ambiguous; not changed");
  replaceComment(fd, status, comment, keepDate, label, record);
}

void replaceComment(int fd, const struct stat& status, std::string_view comment, bool keepDate,
                    const std::string& label, const EndRecord& record) {
  checkComment(comment);
  const auto oldSize = static_cast<std::uint64_t>(status.st_size);
  const std::uint64_t commentAt = record.offset + kRecordSize;
  const std::uint64_t newSize = commentAt + comment.size();
  // What the undo puts back: the record and everything after it, as found.
  const std::string& oldTail = record.bytes;
  if (record.offset + oldTail.size() != oldSize) throw ToolError(label + ": the archive changed while PKZIP worked; not changed");

  auto restore = [&](int error, const std::string& what) {
    writeAt(fd, oldTail.data(), oldTail.size(), record.offset);
    (void)!::ftruncate(fd, static_cast<off_t>(oldSize));
    ::fsync(fd);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ::futimens(fd, times);
    return ToolError(label + ": " + what + ": " + systemText(error));
  };

  // 0. Whether the date can be kept is tried first, by setting it to what it
  //    is: when it cannot, the archive is refused untouched.
  const struct timespec oldTimes[2] = {status.st_atim, status.st_mtim};
  if (keepDate && ::futimens(fd, oldTimes) != 0)
    throw ToolError(label + ": cannot keep the archive's date: " + systemText(errno));
  // 1. Room first: a longer comment gets its space before anything changes,
  //    so a full disk is found while the archive is still untouched.
  if (newSize > oldSize) {
    const int error = ::posix_fallocate(fd, static_cast<off_t>(oldSize), static_cast<off_t>(newSize - oldSize));
    if (error != 0) {
      throw restore(error, error == ENOSPC ? std::string("not enough room on disk for the comment")
                                           : std::string("cannot make room for the comment"));
    }
  }
  // 2. The comment's bytes, while the record still states the old length:
  //    readers find the same record and the same members throughout.
  if (!writeAt(fd, comment.data(), comment.size(), commentAt)) throw restore(errno, "cannot write the comment");
  // 3. The new length, two bytes in one write.
  const char length[2] = {static_cast<char>(comment.size() & 0xFF), static_cast<char>(comment.size() >> 8)};
  if (!writeAt(fd, length, sizeof length, record.offset + 20)) throw restore(errno, "cannot write the comment");
  // 4. Whatever is left of a longer old comment goes last.
  if (newSize < oldSize && ::ftruncate(fd, static_cast<off_t>(newSize)) != 0) throw restore(errno, "cannot shorten the archive");
  if (keepDate && ::futimens(fd, oldTimes) != 0) throw restore(errno, "cannot keep the archive's date");
  if (::fsync(fd) != 0) throw restore(errno, "cannot write the comment");
}

}  // namespace qel::zip
