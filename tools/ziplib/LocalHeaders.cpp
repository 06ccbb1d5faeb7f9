// Walking the central directory and comparing each local header with it.
#include "ziplib/LocalHeaders.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "ziplib/EndRecord.h"
#include "ziplib/ToolError.h"

namespace qel::zip {
namespace {

constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kUnicodePathExtraId = 0x7075;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;

std::uint64_t le(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

class Reader {
 public:
  Reader(int fd, std::uint64_t fileSize, std::string label) : fd_(fd), size_(fileSize), label_(std::move(label)) {}

  [[noreturn]] void damaged(const std::string& why) const {
    throw ToolError(label_ + ": damaged ZIP archive (" + why + ")");
  }

  std::string at(std::uint64_t offset, std::uint64_t length, const char* what) const {
    if (offset > size_ || length > size_ - offset) damaged(std::string(what) + " lies beyond the end of the file");
    std::string bytes(static_cast<std::size_t>(length), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw ToolError(label_ + ": cannot read: " + systemText(errno));
      done += static_cast<std::size_t>(got);
    }
    return bytes;
  }

 private:
  int fd_;
  std::uint64_t size_;
  std::string label_;
};

struct Directory {
  std::uint64_t entries = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
};

Directory locateDirectory(const Reader& reader, std::uint64_t endOffset) {
  const std::string end = reader.at(endOffset, 22, "the end record");
  Directory directory{le(end, 10, 2), le(end, 12, 4), le(end, 16, 4)};
  std::uint64_t directoryEnd = endOffset;
  if (directory.entries == 0xFFFF || directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF) {
    if (endOffset < 20) reader.damaged("no ZIP64 end record");
    const std::string locator = reader.at(endOffset - 20, 20, "the ZIP64 locator");
    if (le(locator, 0, 4) != kZip64LocatorSignature) reader.damaged("no ZIP64 end record");
    directoryEnd = le(locator, 8, 8);
    const std::string end64 = reader.at(directoryEnd, 56, "the ZIP64 end record");
    if (le(end64, 0, 4) != kZip64EndSignature) reader.damaged("no ZIP64 end record");
    directory = Directory{le(end64, 32, 8), le(end64, 40, 8), le(end64, 48, 8)};
  }
  if (directory.offset > directoryEnd || directory.size > directoryEnd - directory.offset)
    reader.damaged("the directory overlaps its end record");
  return directory;
}

// The ZIP64 extra field's values replace, in this order, whichever of the
// uncompressed size, compressed size and local header offset read 0xFFFFFFFF.
void applyZip64(const std::string& extra, std::uint64_t& size, std::uint64_t& compressed, std::uint64_t& offset) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint64_t id = le(extra, at, 2);
    const std::size_t length = static_cast<std::size_t>(le(extra, at + 2, 2));
    if (at + 4 + length > extra.size()) return;
    if (id == kZip64ExtraId) {
      std::size_t field = at + 4;
      for (std::uint64_t* value : {&size, &compressed, &offset}) {
        if (*value != 0xFFFFFFFF) continue;
        if (field + 8 > at + 4 + length) return;
        *value = le(extra, field, 8);
        field += 8;
      }
      return;
    }
    at += 4 + length;
  }
}

// The names in a block's Unicode Path fields (version, CRC of the raw name,
// then the name in UTF-8).
void collectUnicodeNames(const std::string& extra, const std::string& rawName, std::vector<NameClaim>& claims) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint64_t id = le(extra, at, 2);
    const std::size_t length = static_cast<std::size_t>(le(extra, at + 2, 2));
    if (at + 4 + length > extra.size()) return;
    if (id == kUnicodePathExtraId) {
      claims.push_back(NameClaim{rawName, length >= 5 ? extra.substr(at + 9, length - 5) : std::string()});
    }
    at += 4 + length;
  }
}

}  // namespace

HeaderSummary checkLocalHeaders(int fd, std::uint64_t fileSize, const std::string& label) {
  HeaderSummary summary;
  const Reader reader(fd, fileSize, label);
  std::uint64_t endOffset = 0;
  try {
    endOffset = findEndRecord(fd, fileSize, label).offset;
  } catch (const ToolError& error) {
    if (error.status() == kExitMarkBroken) throw;
    reader.damaged("its end record is not at its end");
  }
  const Directory directory = locateDirectory(reader, endOffset);
  const std::string central = reader.at(directory.offset, directory.size, "the directory");
  std::size_t at = 0;
  for (std::uint64_t entry = 0; entry < directory.entries; ++entry) {
    if (at + kCentralSize > central.size() || le(central, at, 4) != kCentralSignature)
      reader.damaged("its directory is cut short");
    const std::size_t nameLength = static_cast<std::size_t>(le(central, at + 28, 2));
    const std::size_t extraLength = static_cast<std::size_t>(le(central, at + 30, 2));
    const std::size_t commentLength = static_cast<std::size_t>(le(central, at + 32, 2));
    if (at + kCentralSize + nameLength + extraLength + commentLength > central.size())
      reader.damaged("its directory is cut short");
    const std::string name = central.substr(at + kCentralSize, nameLength);
    const std::uint64_t method = le(central, at + 10, 2);
    std::uint64_t size = le(central, at + 24, 4);
    std::uint64_t compressed = le(central, at + 20, 4);
    std::uint64_t offset = le(central, at + 42, 4);
    const std::string centralExtra = central.substr(at + kCentralSize + nameLength, extraLength);
    applyZip64(centralExtra, size, compressed, offset);
    collectUnicodeNames(centralExtra, name, summary.unicodeNames);
    at += kCentralSize + nameLength + extraLength + commentLength;

    const std::string local = reader.at(offset, kLocalSize, "a member");
    if (le(local, 0, 4) != kLocalSignature) reader.damaged(name + " is not where its directory says");
    const std::uint64_t localName = le(local, 26, 2);
    const std::uint64_t localExtra = le(local, 28, 2);
    if (localName != nameLength || reader.at(offset + kLocalSize, localName, "a member") != name)
      reader.damaged(name + " has another name in its own header");
    if (le(local, 8, 2) != method) reader.damaged(name + " has another method in its own header");
    collectUnicodeNames(reader.at(offset + kLocalSize + localName, localExtra, "a member"), name, summary.unicodeNames);
    const std::uint64_t dataStart = offset + kLocalSize + localName + localExtra;
    if (dataStart > directory.offset || compressed > directory.offset - dataStart)
      reader.damaged(name + " runs into the directory");
  }
  summary.entries = directory.entries;
  return summary;
}

}  // namespace qel::zip
