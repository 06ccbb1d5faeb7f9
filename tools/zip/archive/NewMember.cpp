// Deflating an added file into the new archive, with its headers.
#include "zip/archive/NewMember.h"

#include <sys/stat.h>
#include <zlib.h>

#include <ctime>
#include <string_view>

#include "zip/tool/ShownName.h"
#include "zip/tool/ToolError.h"
#include "zip/format/ZipBytes.h"

namespace qel::zip {
namespace {

// Size of the output buffer that deflate fills before each write to the temporary file.
constexpr std::size_t kDeflatePiece = 1 << 16;
constexpr std::uint16_t kMadeByUnix = 0x033F;  // Unix, as libzip's rewrite writes it
constexpr std::uint16_t kFlagMaximum = 0x0002;  // deflated at level 9

// A time before 1980, or one that localtime_r cannot convert, becomes 1980-01-01 00:00. One after
// 2107 becomes the last DOS time, 2107-12-31 23:59:58. Seconds are halved. For example, 2024-03-05
// 14:30:41 gives time (14<<11)|(30<<5)|20 and date (44<<9)|(3<<5)|5.
std::pair<std::uint16_t, std::uint16_t> dosTimeAndDate(std::time_t when) {
  struct tm local {};
  if (::localtime_r(&when, &local) == nullptr || local.tm_year < 80) return {0, (1 << 5) | 1};  // 1980-01-01
  if (local.tm_year > 207) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
  const auto time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  const auto date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return {time, date};
}

// A name that is UTF-8 and not plain ASCII says so in its flags.
bool needsUtf8Flag(std::string_view name) {
  bool wide = false;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    // The sequence length is read from the lead byte's high bits. A byte that leads no sequence,
    // or a sequence cut off by the end of the name, makes the name count as not UTF-8, so it gets
    // no flag.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > name.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return false;
    }
    wide |= length > 1;
    i += length;
  }
  return wide;
}

// zlib's raw deflate state, ended on every way out.
class Deflater {
 public:
  explicit Deflater(const std::string& label) {
    // Negative window bits give raw deflate data with no zlib header or trailer, as a ZIP member
    // holds it. Level 9 matches the flag set for deflated members.
    if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw ToolError(label + ": out of memory");
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
};

struct WrittenData {
  std::uint16_t method = 8;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
};

// The file's contents at offset, deflated; stored instead when deflating
// does not make them smaller.
WrittenData writeContents(const AddedFile& file, const TempWriter& to, std::uint64_t offset) {
  WrittenData written;
  // The CRC is taken over the file's bytes as they are read, before compression, and is kept if
  // the member falls back to stored.
  uLong crc = crc32_z(0L, Z_NULL, 0);
  Deflater deflater(to.label());
  z_stream* stream = deflater.get();
  std::string out(kDeflatePiece, '\0');
  auto drain = [&](int flush) {
    int result = Z_OK;
    do {
      stream->next_out = reinterpret_cast<Bytef*>(out.data());
      stream->avail_out = static_cast<uInt>(out.size());
      result = deflate(stream, flush);
      if (result == Z_STREAM_ERROR) throw ToolError(to.label() + ": cannot compress " + shownName(file.memberName()));
      const std::size_t produced = out.size() - stream->avail_out;
      to.writeAt(offset + written.compressed, std::string_view(out.data(), produced));
      written.compressed += produced;
    } while (stream->avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  };
  file.readAgainInto([&](std::string_view piece) {
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream->avail_in = static_cast<uInt>(piece.size());
    drain(Z_NO_FLUSH);
  });
  drain(Z_FINISH);
  written.crc = static_cast<std::uint32_t>(crc);
  // Deflating never makes an empty file smaller, so such a file is always stored. Otherwise the
  // file is read a second time and written unchanged from the same offset.
  if (written.compressed < file.size()) return written;
  written = WrittenData{0, written.crc, file.size()};
  std::uint64_t at = offset;
  file.readAgainInto([&](std::string_view piece) {
    to.writeAt(at, piece);
    at += piece.size();
  });
  return written;
}

}  // namespace

// The data is written first because its CRC, method and compressed size are only known afterwards.
// The local header then goes in front of it, at offset. The header has no extra field, so the data
// starts right after the name. The central entry is returned for the caller to place in the
// directory.
std::string writeNewMember(const AddedFile& file, const TempWriter& to, std::uint64_t offset, std::uint64_t& next) {
  const std::string& name = file.memberName();
  const auto [time, date] = dosTimeAndDate(file.status().st_mtime);
  const std::uint64_t dataAt = offset + kLocalSize + name.size();
  const WrittenData data = writeContents(file, to, dataAt);
  const std::uint16_t flags = static_cast<std::uint16_t>((data.method == 8 ? kFlagMaximum : 0) | (needsUtf8Flag(name) ? kFlagUtf8 : 0));
  // Version needed is 2.0 for deflate and 1.0 for stored data.
  const std::uint16_t needed = data.method == 8 ? 20 : 10;

  std::string local;
  putLe32(local, kLocalSignature);
  putLe16(local, needed);
  putLe16(local, flags);
  putLe16(local, data.method);
  putLe16(local, time);
  putLe16(local, date);
  putLe32(local, data.crc);
  putLe32(local, data.compressed);
  putLe32(local, file.size());
  putLe16(local, name.size());
  putLe16(local, 0);
  local += name;
  to.writeAt(offset, local);
  next = dataAt + data.compressed;

  // External attributes hold the Unix type and permission bits in the high 16 bits, plus the DOS
  // read-only bit when the owner may not write. For example, mode 0644 gives (S_IFREG|0644) << 16
  // with the low bit 0.
  const std::uint32_t unixMode = S_IFREG | (file.status().st_mode & 0777);
  const std::uint32_t dosReadOnly = (file.status().st_mode & S_IWUSR) ? 0 : 1;
  std::string entry;
  putLe32(entry, kCentralSignature);
  putLe16(entry, kMadeByUnix);
  // Local header bytes 4 to 27 (version needed, flags, method, time, date, CRC, both sizes, name
  // length) lie in the same order in the central entry after its made-by field.
  entry.append(local, 4, 28 - 4);  // version needed to name length, as in the local header
  putLe16(entry, 0);                 // extra
  putLe16(entry, 0);                 // comment
  putLe16(entry, 0);                 // disk
  putLe16(entry, 0);                 // internal attributes
  putLe32(entry, (static_cast<std::uint64_t>(unixMode) << 16) | dosReadOnly);
  // The entry records where this member's local header starts, so readers can find the data from
  // the directory.
  putLe32(entry, offset);
  entry += name;
  return entry;
}

}  // namespace qel::zip
