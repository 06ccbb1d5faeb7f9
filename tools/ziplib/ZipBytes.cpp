// Raw reads of an archive's end records, directory and extra fields.
#include "ziplib/ZipBytes.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "ziplib/EndRecord.h"
#include "ziplib/ToolError.h"

namespace qel::zip {
// Little-endian value of size bytes at at, built from the highest byte down: bytes 34 12 with size
// 2 give 0x1234. at + size must lie within bytes.
std::uint64_t le(std::string_view bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// Low byte first. putLe32 writes the low half, then the high half, so 0x12345678 becomes 78 56 34
// 12.
void putLe16(std::string& out, std::uint64_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void putLe32(std::string& out, std::uint64_t value) {
  putLe16(out, value & 0xFFFF);
  putLe16(out, (value >> 16) & 0xFFFF);
}

// Overwrites in place, so at + 1 must already be within out.
void setLe16(std::string& out, std::size_t at, std::uint64_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void ByteReader::damaged(const std::string& why) const { throw ToolError(label_ + ": damaged ZIP archive (" + why + ")"); }

std::string ByteReader::at(std::uint64_t offset, std::uint64_t length, const char* what) const {
  // Checking offset first keeps size_ - offset from wrapping. With size_ 100, offset 90 and length
  // 20, 20 > 10 reports damage.
  if (offset > size_ || length > size_ - offset) damaged(std::string(what) + " lies beyond the end of the file");
  std::string bytes(static_cast<std::size_t>(length), '\0');
  std::size_t done = 0;
  // pread may return less than asked, so it loops until every byte is in, retrying on EINTR.
  while (done < bytes.size()) {
    const ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw ToolError(label_ + ": cannot read: " + systemText(errno));
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

CentralDirectory readCentralDirectory(const ByteReader& reader, int fd, std::uint64_t fileSize) {
  std::optional<EndRecord> record;
  try {
    record = findEndRecord(fd, fileSize, reader.label());
  } catch (const ToolError& error) {
    // A broken-mark status passes through unchanged. Every other end-record failure is reported as
    // damage.
    if (error.status() == kExitMarkBroken) throw;
    reader.damaged("its end record is not at its end");
  }
  return readCentralDirectory(reader, *record);
}

CentralDirectory readCentralDirectory(const ByteReader& reader, const EndRecord& record) {
  const std::uint64_t endOffset = record.offset;
  const std::string_view end = record.bytes;
  std::uint64_t entries = le(end, 10, 2);
  std::uint64_t size = le(end, 12, 4);
  std::uint64_t offset = le(end, 16, 4);
  std::uint64_t directoryEnd = endOffset;
  // Any field at its all-ones value sends the lookup to ZIP64. The 20-byte locator just before the
  // end record gives the ZIP64 end record's offset at byte 8, and that record gives the count,
  // size and offset at 32, 40 and 48. The directory must then end before that record.
  if (entries == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
    if (endOffset < 20) reader.damaged("no ZIP64 end record");
    const std::string locator = reader.at(endOffset - 20, 20, "the ZIP64 locator");
    if (le(locator, 0, 4) != kZip64LocatorSignature) reader.damaged("no ZIP64 end record");
    directoryEnd = le(locator, 8, 8);
    const std::string end64 = reader.at(directoryEnd, 56, "the ZIP64 end record");
    if (le(end64, 0, 4) != kZip64EndSignature) reader.damaged("no ZIP64 end record");
    entries = le(end64, 32, 8);
    size = le(end64, 40, 8);
    offset = le(end64, 48, 8);
  }
  if (offset > directoryEnd || size > directoryEnd - offset) reader.damaged("the directory overlaps its end record");
  return CentralDirectory{entries, offset, reader.at(offset, size, "the directory"), record};
}

void forEachExtraField(std::string_view block,
                       const std::function<void(std::uint16_t id, std::size_t at, std::size_t length)>& visit) {
  // Each field has a 2-byte id and a 2-byte length; visit gets the data's offset past that header.
  // A truncated field, or fewer than 4 trailing bytes, ends the walk without error.
  for (std::size_t at = 0; at + 4 <= block.size();) {
    const auto id = static_cast<std::uint16_t>(le(block, at, 2));
    const auto length = static_cast<std::size_t>(le(block, at + 2, 2));
    if (at + 4 + length > block.size()) return;
    visit(id, at + 4, length);
    at += 4 + length;
  }
}

}  // namespace qel::zip
