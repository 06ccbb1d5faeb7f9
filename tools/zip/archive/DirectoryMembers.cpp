// Members from the tools' own reading of the directory, where libzip would
// read them alike.
#include "zip/archive/DirectoryMembers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "toolkit/dos/Cp437.h"
#include "zip/tool/ShownName.h"
#include "zip/format/ZipBytes.h"

namespace qel::zip {
namespace {

constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kMethodAes = 99;
// libzip looks for the end record in the file's last bytes: the longest
// comment, the record and a ZIP64 locator. A little more is searched here.
constexpr std::uint64_t kLibzipEndSearch = 65535 + 22 + 20 + 1024;

// Printable ASCII only: libzip takes such a name as it is; any other byte
// (a control byte included) makes it guess UTF-8 or CP437 and convert.
bool printableAscii(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Whether the block is nothing but whole extra fields, as libzip requires of
// it (it refuses most other blocks as damaged).
bool wholeFields(std::string_view block) {
  std::size_t at = 0;
  while (at + 4 <= block.size()) at += 4 + le(block, at + 2, 2);
  return at == block.size();
}

// The time libzip gives for a DOS date and time (its own conversion, in
// local time, letting mktime decide daylight saving).
std::time_t dosTime(std::uint64_t time, std::uint64_t date) {
  struct tm parts {};
  parts.tm_isdst = -1;
  parts.tm_year = static_cast<int>(((date >> 9) & 127) + 1980 - 1900);
  parts.tm_mon = static_cast<int>(((date >> 5) & 15)) - 1;
  parts.tm_mday = static_cast<int>(date & 31);
  parts.tm_hour = static_cast<int>((time >> 11) & 31);
  parts.tm_min = static_cast<int>((time >> 5) & 63);
  parts.tm_sec = static_cast<int>((time << 1) & 62);
  return std::mktime(&parts);
}

// Whether an end record signature other than the archive's own lies where
// libzip searches for one.
bool anotherEndSignature(int fd, std::uint64_t fileSize, std::uint64_t endRecordOffset) {
  const std::uint64_t from = fileSize > kLibzipEndSearch ? fileSize - kLibzipEndSearch : 0;
  if (endRecordOffset <= from) return false;
  std::string window(static_cast<std::size_t>(endRecordOffset - from), '\0');
  std::size_t done = 0;
  while (done < window.size()) {
    const ssize_t got = ::pread(fd, window.data() + done, window.size() - done, static_cast<off_t>(from + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;  // cannot tell: libzip decides
    done += static_cast<std::size_t>(got);
  }
  return window.find(std::string_view("PK\x05\x06", 4)) != std::string::npos;
}

}  // namespace

std::optional<std::vector<Member>> membersWithoutLibzip(const HeaderSummary& headers, int fd, std::uint64_t fileSize) {
  if (!headers.ambiguity.empty() || !headers.membersOnly || headers.localMarks || !headers.unicodeNames.empty() ||
      !headers.misTyped.empty())
    return std::nullopt;
  const CentralDirectory& directory = headers.directory;
  const std::string_view record = directory.endRecord.bytes;
  if (record.size() < 22 || le(record, 4, 2) != 0 || le(record, 6, 2) != 0 || le(record, 8, 2) != le(record, 10, 2) ||
      le(record, 10, 2) == kSaturated16 || le(record, 12, 4) == kSaturated32 || le(record, 16, 4) == kSaturated32 ||
      directory.offset + directory.bytes.size() != directory.endRecord.offset)
    return std::nullopt;  // ZIP64, or anything but one directory right before its end record

  std::vector<Member> members;
  const std::string_view bytes = directory.bytes;
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < directory.entries; ++i) {
    if (at + kCentralSize > bytes.size() || le(bytes, at, 4) != kCentralSignature) return std::nullopt;
    const auto flags = static_cast<std::uint16_t>(le(bytes, at + 8, 2));
    const auto method = static_cast<std::uint16_t>(le(bytes, at + 10, 2));
    const std::size_t nameLength = le(bytes, at + 28, 2), extraLength = le(bytes, at + 30, 2);
    const std::size_t commentLength = le(bytes, at + 32, 2);
    const std::size_t end = at + kCentralSize + nameLength + extraLength + commentLength;
    if (end > bytes.size()) return std::nullopt;
    const std::string_view name = bytes.substr(at + kCentralSize, nameLength);
    const std::string_view extra = bytes.substr(at + kCentralSize + nameLength, extraLength);
    if ((flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0 || method == kMethodAes || commentLength != 0 ||
        le(bytes, at + 20, 4) == kSaturated32 || le(bytes, at + 24, 4) == kSaturated32 ||
        le(bytes, at + 42, 4) == kSaturated32 || le(bytes, at + 34, 2) == kSaturated16 || !printableAscii(name) ||
        !wholeFields(extra))
      return std::nullopt;
    Member member;
    member.index = i;
    member.rawName = member.utf8Name = std::string(name);
    member.dosName = cp437::fromUtf8(member.rawName);
    member.shownName = shownName(member.utf8Name);
    member.crc = static_cast<std::uint32_t>(le(bytes, at + 16, 4));
    member.compressedSize = le(bytes, at + 20, 4);
    member.size = le(bytes, at + 24, 4);
    member.method = method;
    member.modified = dosTime(le(bytes, at + 12, 2), le(bytes, at + 14, 2));
    members.push_back(std::move(member));
    at = end;
  }
  if (at != bytes.size() || members.size() != headers.entries) return std::nullopt;
  if (anotherEndSignature(fd, fileSize, directory.endRecord.offset)) return std::nullopt;
  return members;
}

}  // namespace qel::zip
