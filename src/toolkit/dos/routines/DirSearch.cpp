// Directory searches over snapshots of host directories.
#include "toolkit/dos/routines/DirSearch.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <filesystem>

#include "toolkit/dos/DirectoryListing.h"
#include "toolkit/dos/DosNames.h"
#include "toolkit/dos/DosText.h"

namespace qel {
namespace {

// Type comes from lstat data, so a symbolic link is reported as an ordinary archive file and never
// as a directory.
std::uint8_t attributesOf(const std::string& hostName, const struct stat& info) {
  std::uint8_t attributes = 0;
  if (S_ISDIR(info.st_mode)) {
    attributes |= kAttrDirectory;
  } else if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
    attributes |= kAttrArchive;
  } else {
    attributes |= kAttrSystem;  // devices, pipes, sockets
  }
  // Host dot-names are hidden, ".profile" for one; "." is excluded by the length test and ".." by
  // name.
  if (hostName.size() > 1 && hostName.front() == '.' && hostName != "..") attributes |= kAttrHidden;
  // Read-only means no write bit for owner, group or others; a link's own mode bits are not
  // consulted.
  if (!S_ISLNK(info.st_mode) && (info.st_mode & 0222) == 0) attributes |= kAttrReadOnly;
  return attributes;
}

}  // namespace

void packDosTime(std::int64_t unixSeconds, std::uint16_t& date, std::uint16_t& time) {
  const std::time_t seconds = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  localtime_r(&seconds, &local);
  int year = local.tm_year + 1900;
  // Before 1980 clamps to 1980-01-01 at 00:00:00: month 1 in bits 5-8 and day 1 give date 33.
  if (year < 1980) {
    date = (1 << 5) | 1;
    time = 0;
    return;
  }
  // Beyond 2107 clamps to year field 127 (1980 + 127), December 31, 23:59:58 (29 two-second
  // units).
  if (year > 2107) {
    date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
    time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    return;
  }
  // Year minus 1980 goes in bits 9-15, month in bits 5-8 and day in bits 0-4. Hour goes in bits
  // 11-15, minute in bits 5-10 and halved seconds in bits 0-4. So 2000-03-15 10:30:45 gives date
  // 10351 and time 21462.
  date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

FileEntry decodeEntry(const FoundEntry& found) {
  FileEntry entry;
  entry.attributes = found.attributes;
  const unsigned time = found.time;
  // This is the inverse of packDosTime: dividing by 32 and 2048 shifts by 5 and 11. A zeroed
  // FoundEntry decodes to year 1980, month 0, day 0.
  entry.twoSeconds = static_cast<std::int16_t>(time & 31);
  entry.minute = static_cast<std::int16_t>((time / 32) & 63);
  entry.hour = static_cast<std::int16_t>((time / 2048) & 31);
  const unsigned date = found.date;
  entry.day = static_cast<std::int16_t>(date & 31);
  entry.month = static_cast<std::int16_t>((date / 32) & 15);
  entry.year = static_cast<std::int16_t>(((date / 512) & 127) + 1980);
  entry.size = static_cast<std::int32_t>(found.size);
  entry.name = found.name;
  // The name is padded with blanks, or cut, to exactly 12 characters.
  entry.name.resize(12, ' ');
  return entry;
}

void FINDFIRST(const DosFs& fs, std::string_view pattern, SearchRecord& record, int& result) {
  // Resetting and marking the record started makes a failed search leave an empty started record,
  // so FINDNEXT then answers 1, not 2.
  record = SearchRecord();
  record.started_ = true;
  result = 1;
  std::string directoryText;
  std::string_view nameText;
  dos::splitAtLastSeparator(pattern, directoryText, nameText);
  const auto mask = dos::canonicalDosName(nameText, true);
  if (!mask) return;
  int drive = -1;
  std::filesystem::path directory;
  if (fs.drives().resolveDirectory(directoryText, drive, directory) != 0) return;
  // A DOS root directory has no "." and ".." entries.
  const bool atRoot = directory == fs.drives().driveRoot(drive);
  const dos::DirectoryListing listing = dos::listDirectory(directory, !atRoot);
  if (listing.error != 0) return;
  for (const dos::ListedEntry& listed : listing.entries) {
    if (!dos::matchesPattern(listed.dosName, *mask)) continue;
    struct stat info {};
    // Entries that vanish between listing and lstat are left out of the snapshot.
    if (lstat((directory / listed.hostName).c_str(), &info) != 0) continue;
    FoundEntry found;
    found.name = listed.dosName;
    found.attributes = attributesOf(listed.hostName, info);
    packDosTime(info.st_mtime, found.date, found.time);
    // Sizes above INT32_MAX are clamped so the later int32 size in FileEntry holds them.
    found.size = static_cast<std::uint32_t>(info.st_size > INT32_MAX ? INT32_MAX : info.st_size);
    record.entries_.push_back(std::move(found));
  }
  // A host directory has no meaningful order of its own (on most Linux file
  // systems it is a hash order), so a search delivers DOS name order, "." and
  // ".." first: "the first 255" of a search is then the first 255 by name,
  // the same on every machine.
  const auto dotEntry = [](const FoundEntry& entry) { return entry.name == "." || entry.name == ".."; };
  std::stable_sort(record.entries_.begin(), record.entries_.end(), [&](const FoundEntry& a, const FoundEntry& b) {
    // "." and ".." sort before every other name; all else is plain byte order of the DOS names.
    if (dotEntry(a) != dotEntry(b)) return dotEntry(a);
    return a.name < b.name;
  });
  if (!record.entries_.empty()) result = 0;
}

void FINDNEXT(SearchRecord& record, int& result) {
  if (!record.started_) {
    result = 2;
    return;
  }
  // The position stops at the end, so repeated calls past it keep answering 1.
  if (record.position_ < record.entries_.size()) ++record.position_;
  result = record.position_ < record.entries_.size() ? 0 : 1;
}

void READENTRY(const SearchRecord& record, FileEntry& entry) {
  // Past the end, or on a record with no entries, the result is a zeroed entry: twelve blanks,
  // year 1980.
  entry = record.position_ < record.entries_.size() ? decodeEntry(record.entries_[record.position_])
                                                    : decodeEntry(FoundEntry{});
}

}  // namespace qel
