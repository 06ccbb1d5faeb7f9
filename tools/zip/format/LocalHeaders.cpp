// Walking the central directory and comparing each local header with it.
#include "zip/format/LocalHeaders.h"

#include <algorithm>
#include <set>

#include "zip/tool/ShownName.h"
#include "zip/tool/ToolError.h"
#include "zip/format/ZipBytes.h"

namespace qel::zip {
namespace {

constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kUnicodePathExtraId = 0x7075;

// The ZIP64 extra field's values replace, in this order, whichever of the
// uncompressed size, compressed size and local header offset read 0xFFFFFFFF.
void applyZip64(const std::string& extra, std::uint64_t& size, std::uint64_t& compressed, std::uint64_t& offset) {
  bool done = false;
  forEachExtraField(extra, [&](std::uint16_t id, std::size_t at, std::size_t length) {
    if (id != kZip64ExtraId || done) return;
    done = true;
    std::size_t field = at;
    for (std::uint64_t* value : {&size, &compressed, &offset}) {
      if (*value != kSaturated32) continue;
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
    if (id == kUnicodePathExtraId) claims.push_back(NameClaim{rawName, length >= 5 ? extra.substr(at + 5, length - 5) : ""});
  });
}

bool isUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return false;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

// Whether a member's external attributes make it what its name says: a
// folder when the name ends in "/", else a file. Readers that honour a Unix
// mode (made on Unix, host 3) or the DOS folder bit would otherwise make a
// folder, a link or a device where others write a file.
bool plainKind(const std::string& name, std::uint64_t madeBy, std::uint64_t attributes) {
  const bool folder = !name.empty() && name.back() == '/';
  constexpr std::uint64_t kDosFolder = 0x10;
  if (!folder && (attributes & kDosFolder) != 0) return false;
  if (madeBy != 3) return true;
  const std::uint64_t type = (attributes >> 16) & 0170000;
  return type == 0 || type == (folder ? 0040000 : 0100000);
}

std::uint32_t plainAttributes(const std::string& name, std::uint64_t madeBy, std::uint64_t attributes) {
  const bool folder = !name.empty() && name.back() == '/';
  std::uint64_t fixed = attributes & ~std::uint64_t{0x10};
  if (folder) fixed |= 0x10;
  if (madeBy == 3) fixed = (fixed & ~(std::uint64_t{0170000} << 16)) | (static_cast<std::uint64_t>(folder ? 0040000 : 0100000) << 16);
  return static_cast<std::uint32_t>(fixed);
}

// One member as its directory entry states it.
struct Entry {
  std::string name;
  std::string shown;
  std::uint64_t madeBy = 0;  // the host system that wrote the entry
  std::uint64_t attributes = 0;  // external
  std::uint64_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint64_t method = 0;
  std::uint64_t time = 0;
  std::uint64_t date = 0;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  std::uint64_t compressed = 0;
  std::uint64_t offset = 0;
  bool descriptor() const { return (flags & kFlagDescriptor) != 0; }
};

// Records the first rule broken (later ones add nothing to the reason), and
// whether every one broken is mended by a rewrite that writes every local
// header anew: one in front of the directory and beside the members' data
// (local headers, data descriptors, bytes between members), or a member's
// attributes, which the rewrite sets to those of a file or folder.
class Ambiguity {
 public:
  explicit Ambiguity(HeaderSummary& summary) : summary_(summary) {}
  void operator()(bool broken, const std::string& why) { record(broken, why, false); }
  void inFront(bool broken, const std::string& why) { record(broken, why, true); }
  // A fault in a member's attributes, which the rewrite sets right.
  void mendable(bool broken, const std::string& why) { record(broken, why, true); }

 private:
  void record(bool broken, const std::string& why, bool mended) {
    if (!broken) return;
    summary_.repairable = (summary_.ambiguity.empty() || summary_.repairable) && mended;
    if (summary_.ambiguity.empty()) summary_.ambiguity = why;
  }
  HeaderSummary& summary_;
};

// Compares the local header at entry.offset with the entry (the name must
// already match) and returns where its data starts.
std::uint64_t compareLocalHeader(const ByteReader& reader, const Entry& entry, Ambiguity& ambiguous,
                                 HeaderSummary& summary) {
  const std::string local = reader.at(entry.offset, kLocalSize, "a member");
  const std::uint64_t nameLength = le(local, 26, 2);
  const std::uint64_t extraLength = le(local, 28, 2);
  const std::string extra = reader.at(entry.offset + kLocalSize + nameLength, extraLength, "a member");
  collectUnicodeNames(extra, entry.name, summary.unicodeNames);
  forEachExtraField(extra, [&](std::uint16_t id, std::size_t, std::size_t) { summary.localMarks |= id == kMarkHeaderId; });

  const std::string& who = entry.shown;
  ambiguous.inFront(le(local, 4, 2) != entry.versionNeeded, who + "'s own header states another version needed");
  ambiguous.inFront(le(local, 6, 2) != entry.flags, who + "'s own header has other flags");
  ambiguous.inFront(le(local, 10, 2) != entry.time || le(local, 12, 2) != entry.date, who + "'s own header has another date");
  const auto crc = static_cast<std::uint32_t>(le(local, 14, 4));
  std::uint64_t size = le(local, 22, 4);
  std::uint64_t compressed = le(local, 18, 4);
  std::uint64_t unused = 0;
  applyZip64(extra, size, compressed, unused);
  // Ahead of a data descriptor a value may be left zero (Info-ZIP states the
  // size it knows and zeroes the rest); any value stated must be the one.
  auto agrees = [&](std::uint64_t own, std::uint64_t listed) { return own == listed || (entry.descriptor() && own == 0); };
  ambiguous.inFront(!agrees(crc, entry.crc) || !agrees(size, entry.size) || !agrees(compressed, entry.compressed),
                    who + "'s own header states another CRC or size");
  return entry.offset + kLocalSize + nameLength + extraLength;
}

// Whether the bytes [from, to) are exactly one data descriptor stating the
// entry's CRC and sizes: with or without its signature, 32- or 64-bit sizes.
bool isDataDescriptor(const ByteReader& reader, std::uint64_t from, std::uint64_t to, const Entry& entry) {
  const std::uint64_t length = to - from;
  if (to < from || (length != 12 && length != 16 && length != 20 && length != 24)) return false;
  const std::string bytes = reader.at(from, length, "a data descriptor");
  const bool signature = le(bytes, 0, 4) == kDescriptorSignature;
  if (signature != (length == 16 || length == 24)) return false;
  const std::size_t at = signature ? 4 : 0;
  const int sizeBytes = length >= 20 ? 8 : 4;
  return le(bytes, at, 4) == entry.crc && le(bytes, at + 4, sizeBytes) == entry.compressed &&
         le(bytes, at + 4 + static_cast<std::size_t>(sizeBytes), sizeBytes) == entry.size;
}

// The bytes from the directory's end to the end record: nothing, or a ZIP64
// end record and its locator when the end record needs them, agreeing with it.
void checkDirectoryEnd(const ByteReader& reader, const CentralDirectory& directory, Ambiguity& ambiguous) {
  const std::uint64_t directoryEnd = directory.offset + directory.bytes.size();
  const std::string end = directory.endRecord.bytes;
  const std::uint64_t entriesHere = le(end, 8, 2);
  const std::uint64_t entries = le(end, 10, 2);
  const std::uint64_t size = le(end, 12, 4);
  const std::uint64_t offset = le(end, 16, 4);
  ambiguous(le(end, 4, 2) != 0 || le(end, 6, 2) != 0 || entriesHere != entries, "it claims to span several disks");
  const bool zip64 = entries == 0xFFFF || size == kSaturated32 || offset == kSaturated32;
  if (!zip64) {
    ambiguous(directoryEnd != directory.endRecord.offset, "bytes that no member accounts for lie between its directory and its end record");
    return;
  }
  const std::uint64_t gap = directory.endRecord.offset - directoryEnd;
  const std::string records = reader.at(directoryEnd, gap, "the ZIP64 end record");
  const bool shaped = gap >= 56 + 20 && le(records, 0, 4) == kZip64EndSignature && le(records, 4, 8) + 12 == gap - 20 &&
                      le(records, gap - 20, 4) == kZip64LocatorSignature && le(records, gap - 16, 4) == 0 &&
                      le(records, gap - 12, 8) == directoryEnd && le(records, gap - 4, 4) == 1;
  ambiguous(!shaped, "bytes that no member accounts for lie between its directory and its end record");
  if (!shaped) return;
  const bool agrees = le(records, 16, 4) == 0 && le(records, 20, 4) == 0 && le(records, 24, 8) == le(records, 32, 8) &&
                      (entries == 0xFFFF || entries == le(records, 32, 8)) &&
                      (size == kSaturated32 || size == le(records, 40, 8)) &&
                      (offset == kSaturated32 || offset == le(records, 48, 8));
  ambiguous(!agrees, "its ZIP64 end record and its end record disagree");
}

}  // namespace

HeaderSummary checkLocalHeaders(int fd, std::uint64_t fileSize, const std::string& label, const CentralDirectory* known) {
  HeaderSummary summary;
  Ambiguity ambiguous(summary);
  const ByteReader reader(fd, fileSize, label);
  summary.directory = known != nullptr ? *known : readCentralDirectory(reader, fd, fileSize);
  const CentralDirectory& directory = summary.directory;
  const std::string& central = directory.bytes;
  struct Span {
    std::uint64_t start;
    std::uint64_t end;
    Entry entry;
  };
  std::vector<Span> spans;
  std::set<std::string> names;
  std::size_t at = 0;
  for (std::uint64_t number = 0; number < directory.entries; ++number) {
    if (at + kCentralSize > central.size() || le(central, at, 4) != kCentralSignature)
      reader.damaged("its directory is cut short");
    const std::size_t nameLength = static_cast<std::size_t>(le(central, at + 28, 2));
    const std::size_t extraLength = static_cast<std::size_t>(le(central, at + 30, 2));
    const std::size_t commentLength = static_cast<std::size_t>(le(central, at + 32, 2));
    if (at + kCentralSize + nameLength + extraLength + commentLength > central.size())
      reader.damaged("its directory is cut short");
    Entry entry;
    entry.name = central.substr(at + kCentralSize, nameLength);
    entry.shown = shownName(entry.name);
    entry.madeBy = le(central, at + 5, 1);
    entry.attributes = le(central, at + 38, 4);
    entry.versionNeeded = le(central, at + 6, 2);
    entry.flags = static_cast<std::uint16_t>(le(central, at + 8, 2));
    entry.method = le(central, at + 10, 2);
    entry.time = le(central, at + 12, 2);
    entry.date = le(central, at + 14, 2);
    entry.crc = static_cast<std::uint32_t>(le(central, at + 16, 4));
    entry.compressed = le(central, at + 20, 4);
    entry.size = le(central, at + 24, 4);
    entry.offset = le(central, at + 42, 4);
    const std::string centralExtra = central.substr(at + kCentralSize + nameLength, extraLength);
    applyZip64(centralExtra, entry.size, entry.compressed, entry.offset);
    collectUnicodeNames(centralExtra, entry.name, summary.unicodeNames);
    at += kCentralSize + nameLength + extraLength + commentLength;

    const std::string& shown = entry.shown;
    ambiguous(!names.insert(entry.name).second, "two members are named " + shown);
    ambiguous((entry.flags & kFlagUtf8) != 0 && !isUtf8(entry.name), shown + " is flagged UTF-8 but its name is not");
    if (!plainKind(entry.name, entry.madeBy, entry.attributes)) {
      ambiguous.mendable(true, shown + "'s attributes make it a folder, a link or a device for some readers and a file for others");
      summary.misTyped.push_back(AttributesFix{number, static_cast<std::uint8_t>(entry.madeBy),
                                               plainAttributes(entry.name, entry.madeBy, entry.attributes)});
    }
    ambiguous.inFront(entry.descriptor() && entry.method == 0,
              shown + " is stored with a data descriptor, whose end readers that stream the archive cannot find");

    const std::string local = reader.at(entry.offset, kLocalSize, "a member");
    if (le(local, 0, 4) != kLocalSignature) reader.damaged(shown + " is not where its directory says");
    if (le(local, 26, 2) != nameLength || reader.at(entry.offset + kLocalSize, nameLength, "a member") != entry.name)
      reader.damaged(shown + " has another name in its own header");
    if (le(local, 8, 2) != entry.method) reader.damaged(shown + " has another method in its own header");
    const std::uint64_t dataStart = compareLocalHeader(reader, entry, ambiguous, summary);
    if (dataStart > directory.offset || entry.compressed > directory.offset - dataStart)
      reader.damaged(shown + " runs into the directory");
    summary.data.push_back(DataSpan{dataStart, entry.compressed});
    summary.listed.push_back(ListedEntry{entry.name, static_cast<std::uint16_t>(entry.method), entry.size});
    spans.push_back(Span{entry.offset, dataStart + entry.compressed, std::move(entry)});
  }
  ambiguous(at != central.size(), "its directory holds more than its entries");
  // Members that share bytes (one stream listed under many names) let a
  // small archive unpack to any size; no archiver writes them.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].start < spans[i - 1].end) reader.damaged(spans[i].entry.shown + " overlaps " + spans[i - 1].entry.shown);
  }
  std::uint64_t covered = 0;
  summary.membersOnly = true;
  for (std::size_t i = 0; i < spans.size() && summary.membersOnly; ++i) {
    const Span& span = spans[i];
    const std::uint64_t next = i + 1 < spans.size() ? spans[i + 1].start : directory.offset;
    const bool exact = span.end == next && !span.entry.descriptor();
    const bool described = span.entry.descriptor() && isDataDescriptor(reader, span.end, next, span.entry);
    summary.membersOnly = span.start == covered && (exact || described);
    if (span.start != covered) ambiguous.inFront(true, "bytes that no member accounts for lie before " + span.entry.shown);
    else if (!exact && !described)
      ambiguous.inFront(true, span.entry.descriptor() ? span.entry.shown + "'s data descriptor is not the one its directory entry states"
                                              : "bytes that no member accounts for follow " + span.entry.shown);
    covered = next;
  }
  summary.membersOnly = summary.membersOnly && covered == directory.offset;
  ambiguous.inFront(covered != directory.offset, "bytes that no member accounts for lie before its directory");
  checkDirectoryEnd(reader, directory, ambiguous);
  summary.entries = directory.entries;
  return summary;
}

}  // namespace qel::zip
