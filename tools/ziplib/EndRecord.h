// The archive's end record and the archive comment it carries. A comment
// change rewrites nothing but this record, in place, in an order that keeps
// every member readable at every moment, and undoes itself on failure.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qel::zip {

inline constexpr std::size_t kMaxComment = 65535;

struct EndRecord {
  std::uint64_t offset = 0;  // where the record's signature starts
  std::uint16_t commentLength = 0;
  std::string bytes;  // from the record's signature to the end of the file, as read
};

// Finds the archive's end record: the last one in the file, with its comment
// inside the file and at most a comment's length of bytes after it (the
// leftover of an interrupted comment change). Throws ToolError naming the
// archive when there is none, and misleadingArchive when a signature that
// other readers search for follows it.
EndRecord findEndRecord(int fd, std::uint64_t fileSize, const std::string& label);

// A plain (not ZIP64, one disk) end record for a directory of entries
// entries, directorySize bytes long at directoryOffset, with the comment.
std::string makeEndRecord(std::uint64_t entries, std::uint64_t directorySize, std::uint64_t directoryOffset,
                          std::string_view comment);

// Refuses a comment that is too long or would make readers take a part of it
// for the end record.
void checkComment(std::string_view comment);

// Replaces the comment of the archive open read-write on fd. With keepDate
// the archive's modification time is put back afterwards. When the caller
// knows the old comment (from libzip's reading), a record holding another
// one is refused: the two would disagree about where the archive ends.
void replaceComment(int fd, const struct stat& status, std::string_view comment, bool keepDate,
                    const std::string& label, std::optional<std::string_view> expectedOld = std::nullopt);

// The same, with the end record already found on this file (of this status),
// so that the archive's tail is read once.
void replaceComment(int fd, const struct stat& status, std::string_view comment, bool keepDate,
                    const std::string& label, const EndRecord& record);

}  // namespace qel::zip
