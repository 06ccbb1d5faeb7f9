// Walking the central directory and comparing each local header with it.
#include "ziplib/LocalHeaders.h"

#include <algorithm>

#include "ziplib/Mark.h"
#include "ziplib/ShownName.h"
#include "ziplib/ToolError.h"
#include "ziplib/ZipBytes.h"

namespace qel::zip {
namespace {

// Extra-field ids for ZIP64 sizes and offsets and for Unicode Path, and the optional signature in
// front of a data descriptor.
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kUnicodePathExtraId = 0x7075;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;

// The ZIP64 extra field's values replace, in this order, whichever of the
// uncompressed size, compressed size and local header offset read 0xFFFFFFFF.
void applyZip64(const std::string& extra, std::uint64_t& size, std::uint64_t& compressed, std::uint64_t& offset) {
  // Only the first ZIP64 field counts; any later one is ignored.
  bool done = false;
  forEachExtraField(extra, [&](std::uint16_t id, std::size_t at, std::size_t length) {
    if (id != kZip64ExtraId || done) return;
    done = true;
    std::size_t field = at;
    for (std::uint64_t* value : {&size, &compressed, &offset}) {
      if (*value != 0xFFFFFFFF) continue;
      // A field too short for the next value stops here, so the values still unread keep
      // 0xFFFFFFFF.
      if (field + 8 > at + length) return;
      *value = le(extra, field, 8);
      field += 8;
    }
  });
}

// The names in a block's Unicode Path fields (version, CRC of the raw name,
// then the name in UTF-8).
void collectUnicodeNames(const std::string& extra, const std::string& rawName, std::vector<NameClaim>& claims) {
  forEachExtraField(extra, [&](std::uint16_t id, std::size_t at, std::size_t length) {
    // Skips the version byte and the 4-byte CRC; a field shorter than 5 bytes still records a
    // claim, with an empty name.
    if (id == kUnicodePathExtraId) claims.push_back(NameClaim{rawName, length >= 5 ? extra.substr(at + 5, length - 5) : ""});
  });
}

// Whether the bytes [from, to) are exactly one data descriptor for a member
// of this CRC: with or without its signature, with 32- or 64-bit sizes.
bool isDataDescriptor(const ByteReader& reader, std::uint64_t from, std::uint64_t to, std::uint32_t crc) {
  const std::uint64_t length = to - from;
  // The lengths are 12 (CRC and two 32-bit sizes), 16 (the same with a signature), 20 (CRC and two
  // 64-bit sizes) and 24 (the same with a signature).
  if (to < from || (length != 12 && length != 16 && length != 20 && length != 24)) return false;
  const std::string bytes = reader.at(from, length, "a data descriptor");
  const bool signature = le(bytes, 0, 4) == kDescriptorSignature;
  // The signature must be there exactly when the length calls for it, so 16 bytes cannot be read
  // as an unsigned descriptor with 64-bit sizes.
  if (signature != (length == 16 || length == 24)) return false;
  return le(bytes, signature ? 4 : 0, 4) == crc;
}

}  // namespace

// Reads the directory, checks each member's own header against its entry, and collects data spans,
// listed entries, Unicode names and whether any local extra field carries the mark id. It then
// refuses overlapping members and works out whether the members alone fill the file up to the
// directory.
HeaderSummary checkLocalHeaders(int fd, std::uint64_t fileSize, const std::string& label) {
  HeaderSummary summary;
  const ByteReader reader(fd, fileSize, label);
  const CentralDirectory directory = readCentralDirectory(reader, fd, fileSize);
  const std::string& central = directory.bytes;
  struct Span {
    std::uint64_t start;
    std::uint64_t end;
    std::string name;
    bool descriptor;  // data descriptor after the data (flag bit 3)
    std::uint32_t crc;
  };
  std::vector<Span> spans;
  std::size_t at = 0;
  for (std::uint64_t entry = 0; entry < directory.entries; ++entry) {
    if (at + kCentralSize > central.size() || le(central, at, 4) != kCentralSignature)
      reader.damaged("its directory is cut short");
    const std::size_t nameLength = static_cast<std::size_t>(le(central, at + 28, 2));
    const std::size_t extraLength = static_cast<std::size_t>(le(central, at + 30, 2));
    const std::size_t commentLength = static_cast<std::size_t>(le(central, at + 32, 2));
    // Checked before any substr, so a length field cannot reach past the directory's bytes.
    if (at + kCentralSize + nameLength + extraLength + commentLength > central.size())
      reader.damaged("its directory is cut short");
    const std::string name = central.substr(at + kCentralSize, nameLength);
    const std::string shown = shownName(name);
    // Fixed central-header offsets: flags at 8, method at 10, CRC at 16, compressed size at 20,
    // size at 24, local offset at 42.
    const std::uint64_t method = le(central, at + 10, 2);
    const bool descriptor = (le(central, at + 8, 2) & 0x0008) != 0;
    const auto crc = static_cast<std::uint32_t>(le(central, at + 16, 4));
    std::uint64_t size = le(central, at + 24, 4);
    std::uint64_t compressed = le(central, at + 20, 4);
    std::uint64_t offset = le(central, at + 42, 4);
    const std::string centralExtra = central.substr(at + kCentralSize + nameLength, extraLength);
    applyZip64(centralExtra, size, compressed, offset);
    collectUnicodeNames(centralExtra, name, summary.unicodeNames);
    at += kCentralSize + nameLength + extraLength + commentLength;

    const std::string local = reader.at(offset, kLocalSize, "a member");
    if (le(local, 0, 4) != kLocalSignature) reader.damaged(shown + " is not where its directory says");
    const std::uint64_t localName = le(local, 26, 2);
    const std::uint64_t localExtra = le(local, 28, 2);
    // Names must match byte for byte, not only in length.
    if (localName != nameLength || reader.at(offset + kLocalSize, localName, "a member") != name)
      reader.damaged(shown + " has another name in its own header");
    if (le(local, 8, 2) != method) reader.damaged(shown + " has another method in its own header");
    const std::string ownExtra = reader.at(offset + kLocalSize + localName, localExtra, "a member");
    collectUnicodeNames(ownExtra, name, summary.unicodeNames);
    // Set once any member's local extra holds the mark id, and it stays set for the rest of the
    // walk.
    forEachExtraField(ownExtra, [&](std::uint16_t id, std::size_t, std::size_t) { summary.localMarks |= id == kMarkHeaderId; });
    const std::uint64_t dataStart = offset + kLocalSize + localName + localExtra;
    // The second test runs only when dataStart is at most the directory offset, so the subtraction
    // cannot wrap.
    if (dataStart > directory.offset || compressed > directory.offset - dataStart)
      reader.damaged(shown + " runs into the directory");
    // A span ends where the member's data ends; any data descriptor after it is checked later.
    spans.push_back(Span{offset, dataStart + compressed, shown, descriptor, crc});
    summary.data.push_back(DataSpan{dataStart, compressed});
    summary.listed.push_back(ListedEntry{name, static_cast<std::uint16_t>(method), size});
  }
  // Members that share bytes (one stream listed under many names) let a
  // small archive unpack to any size; no archiver writes them.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  // Once sorted by start, a member whose start lies before the previous end overlaps it: for
  // example, [0,100) followed by a member starting at 90.
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].start < spans[i - 1].end) reader.damaged(spans[i].name + " overlaps " + spans[i - 1].name);
  }
  std::uint64_t covered = 0;
  summary.membersOnly = true;
  for (std::size_t i = 0; i < spans.size() && summary.membersOnly; ++i) {
    const std::uint64_t next = i + 1 < spans.size() ? spans[i + 1].start : directory.offset;
    // Each span must start where the last one left off. It must end at the next start, or be
    // followed by exactly one data descriptor. For example, data ending at 50 with the next member
    // at 66 passes only if bytes 50 to 66 are a signed 16-byte descriptor.
    summary.membersOnly = spans[i].start == covered &&
                          (spans[i].end == next || (spans[i].descriptor && isDataDescriptor(reader, spans[i].end, next, spans[i].crc)));
    covered = next;
  }
  // With no entries the loop does nothing, so this is true only when the directory starts at 0.
  summary.membersOnly = summary.membersOnly && covered == directory.offset;
  summary.entries = directory.entries;
  return summary;
}

}  // namespace qel::zip
