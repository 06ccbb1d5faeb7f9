// Reading an archive's raw structures, apart from libzip: the central
// directory as bytes, and the extra fields of a header. The checks that
// compare the archive with what other ZIP readers see, and the mark's digest
// of the directory, work on these bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zip/format/EndRecord.h"

namespace qel::zip {

inline constexpr std::uint32_t kCentralSignature = 0x02014b50;
inline constexpr std::uint32_t kLocalSignature = 0x04034b50;
inline constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
// The extra field ("QL") the authenticity mark travels in.
inline constexpr std::uint16_t kMarkHeaderId = 0x4C51;
// General-purpose flags, and the values that send a field to ZIP64.
inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagUtf8 = 0x0800;
inline constexpr std::uint64_t kSaturated16 = 0xFFFF;
inline constexpr std::uint64_t kSaturated32 = 0xFFFFFFFF;
inline constexpr std::size_t kCentralSize = 46;  // fixed part of a directory entry
inline constexpr std::size_t kLocalSize = 30;    // fixed part of a local header

// The one little-endian codec of the tools, for the ZIP structures (bytes
// in a std::string) and the mark (a byte vector) alike.
// A little-endian number of size bytes at bytes[at].
std::uint64_t le(std::string_view bytes, std::size_t at, int size);
std::uint64_t le(std::span<const unsigned char> bytes, std::size_t at, int size);

// Little-endian numbers appended to out, or written over out[at].
void putLe(std::vector<unsigned char>& out, std::uint64_t value, int size);
void putLe16(std::string& out, std::uint64_t value);
void putLe32(std::string& out, std::uint64_t value);
void setLe16(std::string& out, std::size_t at, std::uint64_t value);

// Reads parts of an archive, refusing any that lie beyond its end.
class ByteReader {
 public:
  ByteReader(int fd, std::uint64_t fileSize, std::string label) : fd_(fd), size_(fileSize), label_(std::move(label)) {}

  // Throws ToolError "LABEL: damaged ZIP archive (why)".
  [[noreturn]] void damaged(const std::string& why) const;
  std::string at(std::uint64_t offset, std::uint64_t length, const char* what) const;
  const std::string& label() const { return label_; }

 private:
  int fd_;
  std::uint64_t size_;
  std::string label_;
};

struct CentralDirectory {
  std::uint64_t entries = 0;
  std::uint64_t offset = 0;  // in the file
  std::string bytes;
  EndRecord endRecord;  // the record it was found from
};

// The directory the end record (and, for ZIP64, its end record) points to.
// Throws ToolError: damaged when it cannot be found, misleadingArchive (see
// findEndRecord) when another reader would find another one.
CentralDirectory readCentralDirectory(const ByteReader& reader, int fd, std::uint64_t fileSize);

// The same from an end record already found, whose bytes are not read again.
CentralDirectory readCentralDirectory(const ByteReader& reader, const EndRecord& record);

// Calls visit(id, offset of the field's data in block, data length) for each
// well-formed extra field of block, in order.
void forEachExtraField(std::string_view block,
                       const std::function<void(std::uint16_t id, std::size_t at, std::size_t length)>& visit);

}  // namespace qel::zip
