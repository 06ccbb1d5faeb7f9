// Walking the directory's entries for the mark's fields.
#include "zip/mark/DirectoryDigest.h"

#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "zip/tool/ToolError.h"

namespace qel::zip {
namespace {

// Calls visit(entry number, offset of a mark field's data in the directory,
// its length) for every mark field of every entry.
void forEachMarkField(const CentralDirectory& directory,
                      const std::function<void(std::uint64_t entry, std::size_t at, std::size_t length)>& visit) {
  const std::string& bytes = directory.bytes;
  std::size_t at = 0;
  for (std::uint64_t entry = 0; entry < directory.entries; ++entry) {
    // Stops quietly at the first entry that does not fit or lacks the signature. A damaged
    // directory thus yields the mark fields found before that point, not an error.
    if (at + kCentralSize > bytes.size() || le(bytes, at, 4) != kCentralSignature) return;
    // In a central directory entry, offsets 28, 30 and 32 hold the two-byte lengths of the name,
    // the extra field and the comment.
    const std::size_t nameLength = static_cast<std::size_t>(le(bytes, at + 28, 2));
    const std::size_t extraLength = static_cast<std::size_t>(le(bytes, at + 30, 2));
    const std::size_t commentLength = static_cast<std::size_t>(le(bytes, at + 32, 2));
    // Example: for an entry at 0 with a 10-byte name, the extra field starts at 46 + 10 = 56.
    const std::size_t extraAt = at + kCentralSize + nameLength;
    if (extraAt + extraLength + commentLength > bytes.size()) return;
    forEachExtraField(std::string_view(bytes).substr(extraAt, extraLength),
                      [&](std::uint16_t id, std::size_t fieldAt, std::size_t length) {
                        // fieldAt counts from the start of the extra block, so adding extraAt
                        // gives a place in directory.bytes.
                        if (id == kMarkHeaderId) visit(entry, extraAt + fieldAt, length);
                      });
    at = extraAt + extraLength + commentLength;
  }
}

}  // namespace

CentralDirectory directoryOf(int fd, const std::string& label) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw ToolError(label + ": " + systemText(errno));
  // The file's whole size bounds every read the ByteReader makes.
  const auto size = static_cast<std::uint64_t>(status.st_size);
  return readCentralDirectory(ByteReader(fd, size, label), fd, size);
}

Digest directoryDigest(const CentralDirectory& directory, int markVersion) {
  std::string blanked = directory.bytes;
  // Every mark field of every entry is overwritten with zeros of the same length. Offsets are
  // kept, and the digest does not depend on any mark's contents.
  forEachMarkField(directory, [&](std::uint64_t, std::size_t at, std::size_t length) { blanked.replace(at, length, length, '\0'); });
  ContentDigest digest(markVersion);
  digest.add(std::string_view("QEL directory\0", 14));
  digest.add(blanked);
  return digest.finish();
}

std::optional<MarkPlace> markPlace(const CentralDirectory& directory) {
  std::optional<MarkPlace> place;
  forEachMarkField(directory, [&](std::uint64_t entry, std::size_t at, std::size_t length) {
    // Only entry 0's first mark field is taken. Its file offset is the directory's offset plus its
    // place in the directory.
    if (entry == 0 && !place) place = MarkPlace{directory.offset + at, length};
  });
  return place;
}

FoundMark findMark(const CentralDirectory& directory) {
  FoundMark mark;
  int fields = 0;
  forEachMarkField(directory, [&](std::uint64_t entry, std::size_t at, std::size_t length) {
    // Entries other than the first are ignored here, though directoryDigest blanks their mark
    // fields too.
    if (entry != 0) return;
    ++fields;
    mark.field.assign(directory.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      directory.bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
  });
  mark.present = fields > 0;
  // With two fields, present stays true and the field is empty. readMark then rejects it as
  // shorter than any mark.
  if (fields > 1) mark.field.clear();  // an empty field reads as unreadable
  return mark;
}

bool tailHoldsMark(int fd, std::uint64_t fileSize) {
  constexpr std::uint64_t kSearched = 16 << 20;
  // Searches only the last 16 MiB (16 << 20). A smaller file is searched whole, from 0.
  const std::uint64_t from = fileSize > kSearched ? fileSize - kSearched : 0;
  std::string tail;
  try {
    tail = ByteReader(fd, fileSize, "").at(from, fileSize - from, "the end");
  } catch (const ToolError&) {
    // A read that fails reports no mark instead of throwing.
    return false;
  }
  // The field's header (ID 0x4C51, little-endian, then its length) and magic.
  for (std::size_t at = tail.find("QELM"); at != std::string::npos; at = tail.find("QELM", at + 1)) {
    // at >= 4 keeps tail[at - 4] inside the string.
    if (at >= 4 && tail[at - 4] == 'Q' && tail[at - 3] == 'L') return true;
  }
  return false;
}

}  // namespace qel::zip
