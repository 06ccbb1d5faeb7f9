// Copying the members in front of the directory, deflating the added files
// after them, and writing the directory and end record anew.
#include "ziplib/AppendingRewrite.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string_view>

#include "toolkit/host/WriteAll.h"
#include "ziplib/EndRecord.h"
#include "ziplib/ToolError.h"
#include "ziplib/ZipBytes.h"

namespace qel::zip {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint64_t kZip32Limit = 0xFFFFFFFF;  // what needs ZIP64 records from here on
// Compared with >=, so a total of exactly 65535 entries is refused as well; readOld likewise
// refuses a count of 0xFFFF, the value the 16-bit count field cannot hold without ZIP64 records.
constexpr std::uint64_t kMaxEntries = 0xFFFF;
constexpr std::size_t kCopyPiece = 8 << 20;   // writeback is started after each
// Size of the output buffer handed to each deflate call; every filled buffer is written out before
// the next call.
constexpr std::size_t kDeflatePiece = 1 << 16;
constexpr std::uint16_t kMadeByUnix = 0x033F;  // Unix, as libzip's rewrite writes it
constexpr std::uint16_t kFlagMaximum = 0x0002;  // deflated at level 9
// ZIP general-purpose flag bit 11: the member name is UTF-8.
constexpr std::uint16_t kFlagUtf8 = 0x0800;

// Little-endian, low byte first; only the low 16 bits are kept, so callers rely on the limits
// checked in rewriteByAppending.
void put16(std::string& out, std::uint64_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Two 16-bit halves, low half first: 0x12345678 is written as 78 56 34 12.
void put32(std::string& out, std::uint64_t value) {
  put16(out, value & 0xFFFF);
  put16(out, (value >> 16) & 0xFFFF);
}

// Overwrites two bytes already present, used to patch the extra-block length at offset 30 of a
// directory entry; at + 1 must lie inside out.
void set16(std::string& out, std::size_t at, std::uint64_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// One directory entry's parts, as lengths within the entry.
struct EntryShape {
  std::size_t nameLength = 0;
  std::size_t extraLength = 0;
  std::size_t commentLength = 0;
  // The fixed part plus the name, extra and comment lengths read from offsets 28, 30 and 32; with
  // name 8, extra 0 and comment 0 it is kCentralSize + 8.
  std::size_t size() const { return kCentralSize + nameLength + extraLength + commentLength; }
};

std::optional<EntryShape> shapeAt(std::string_view directory, std::size_t at) {
  // The fixed part must fit before its three lengths are read, and the whole entry must fit after;
  // either failure makes readOld hand the archive to libzip.
  if (at + kCentralSize > directory.size() || le(directory, at, 4) != kCentralSignature) return std::nullopt;
  EntryShape shape{static_cast<std::size_t>(le(directory, at + 28, 2)), static_cast<std::size_t>(le(directory, at + 30, 2)),
                   static_cast<std::size_t>(le(directory, at + 32, 2))};
  if (at + shape.size() > directory.size()) return std::nullopt;
  return shape;
}

// The entry with every mark field taken out of its extra block, every other
// byte as it was (a malformed tail of the block included).
std::string withoutMarks(std::string_view entry, const EntryShape& shape) {
  const std::size_t extraAt = kCentralSize + shape.nameLength;
  const std::string_view extra = entry.substr(extraAt, shape.extraLength);
  std::string kept;
  std::size_t from = 0;
  // Each visited field reports the offset of its data within the block, so its 4-byte header
  // starts at at - 4; the bytes between the previous cut and that header are kept.
  forEachExtraField(extra, [&](std::uint16_t id, std::size_t at, std::size_t length) {
    if (id != kMarkHeaderId) return;
    kept.append(extra.substr(from, at - 4 - from));
    from = at + length;
  });
  // from moves past 0 only when a mark field was cut, since any field's data starts at 4 or later;
  // otherwise the entry is returned as it was.
  if (from == 0) return std::string(entry);
  kept.append(extra.substr(from));
  std::string result(entry.substr(0, extraAt));
  result += kept;
  result += entry.substr(extraAt + shape.extraLength);
  // Example: an 8-byte other field, a mark of header plus 20 bytes, then a 2-byte tail leaves kept
  // at 10, written as the new extra length.
  set16(result, 30, kept.size());
  return result;
}

// The entry with the mark field added at the end of its extra block; false
// when the block would grow past its 16-bit length.
bool addMark(std::string& entry, const std::vector<unsigned char>& field) {
  // Only called on whole entries made by withoutMarks or writeMember, so the shape is present.
  const EntryShape shape = *shapeAt(entry, 0);
  // The 4 extra bytes are the field's id and length.
  if (shape.extraLength + 4 + field.size() > 0xFFFF) return false;
  std::string added;
  put16(added, kMarkHeaderId);
  put16(added, field.size());
  added.append(field.begin(), field.end());
  // Inserted after the old extra block and before the entry comment; the local header gets no
  // mark, which is why archives with local marks are refused.
  entry.insert(kCentralSize + shape.nameLength + shape.extraLength, added);
  set16(entry, 30, shape.extraLength + added.size());
  return true;
}

std::pair<std::uint16_t, std::uint16_t> dosTimeAndDate(std::time_t when) {
  struct tm local {};
  // localtime_r failures and years before 1980 (tm_year counts from 1900) fall back to the
  // earliest DOS date; years past tm_year 207 clamp to the last day the 7-bit year field holds, at
  // 23:59:58.
  if (::localtime_r(&when, &local) == nullptr || local.tm_year < 80) return {0, (1 << 5) | 1};  // 1980-01-01
  if (local.tm_year > 207) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
  // Seconds are halved: 14:30:07 gives (14 << 11) | (30 << 5) | 3 = 29635.
  const auto time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  const auto date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return {time, date};
}

// A name that is UTF-8 and not plain ASCII says so in its flags.
bool needsUtf8Flag(std::string_view name) {
  bool wide = false;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    // Sequence length from the lead byte: 0xxxxxxx one, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; any other lead byte means the name is not UTF-8, and it gets no flag.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > name.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return false;
    }
    wide |= length > 1;
    i += length;
  }
  // Plain ASCII also returns false, since the flag adds nothing there.
  return wide;
}

// Writes the new archive at explicit offsets; the descriptor's own position
// is never used.
class TempWriter {
 public:
  // The descriptor belongs to the ArchiveFile, whose beginOwnWrite made it; this class neither
  // closes nor seeks it.
  TempWriter(int fd, std::string label) : fd_(fd), label_(std::move(label)) {}
  void writeAt(std::uint64_t offset, std::string_view bytes) const {
    if (!host::writeAllAt(fd_, bytes, offset)) throw ToolError(label_ + ": cannot write: " + systemText(errno));
    // Writes may come out of order: writeMember writes the data before the header in front of it,
    // so only the furthest end is tracked.
    furthest_ = std::max(furthest_, offset + bytes.size());
  }
  // The end of the furthest write made through writeAt.
  std::uint64_t furthest() const { return furthest_; }
  int fd() const { return fd_; }
  const std::string& label() const { return label_; }

 private:
  int fd_;
  std::string label_;
  // Mutable, so that the const writer passed to every helper can still record how far writes have
  // reached.
  mutable std::uint64_t furthest_ = 0;
};

// The archive's bytes [0, length) into the new file at the same offsets,
// inside the kernel where it can, with writeback started piece by piece.
void copyFront(int from, const TempWriter& to, std::uint64_t length) {
  loff_t in = 0;
  loff_t out = 0;
  bool kernelCopy = true;
  std::vector<char> buffer;
  while (static_cast<std::uint64_t>(in) < length) {
    // At most kCopyPiece bytes per round, so writeback is started in pieces of that size.
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyPiece, length - static_cast<std::uint64_t>(in)));
    ssize_t copied = -1;
    if (kernelCopy) {
      // copy_file_range advances in and out itself; a failed call moves neither, so the retries
      // below redo the same piece.
      copied = ::copy_file_range(from, &in, to.fd(), &out, piece, 0);
      if (copied < 0 && errno == EINTR) continue;
      // These errors mean the kernel cannot copy between these files; the same piece is retried
      // with pread and writeAt.
      if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
        kernelCopy = false;  // a file system without it: through a buffer
        continue;
      }
      if (copied < 0) throw ToolError(to.label() + ": cannot write: " + systemText(errno));
    } else {
      buffer.resize(piece);
      copied = ::pread(from, buffer.data(), piece, in);
      if (copied < 0 && errno == EINTR) continue;
      if (copied < 0) throw ToolError(to.label() + ": cannot read: " + systemText(errno));
      to.writeAt(static_cast<std::uint64_t>(out), std::string_view(buffer.data(), static_cast<std::size_t>(copied)));
      in += copied;
      out += copied;
    }
    // Reading nothing before length means the file ends before its directory offset.
    if (copied == 0) throw ToolError(to.label() + ": cannot read: the archive ends early");
    ::sync_file_range(to.fd(), out - copied, copied, SYNC_FILE_RANGE_WRITE);
  }
}

// zlib's raw deflate state, ended on every way out.
class Deflater {
 public:
  explicit Deflater(const std::string& label) {
    // Negative window bits give raw deflate without zlib's header and trailer, as ZIP method 8
    // stores it; level 9 matches kFlagMaximum.
    if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw ToolError(label + ": out of memory");
  }
  ~Deflater() { deflateEnd(&stream_); }
  // A copy would end the same stream twice.
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
};

struct WrittenData {
  // 8 is deflate and 0 is stored; compressed counts the bytes written from the data offset.
  std::uint16_t method = 8;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
};

// The file's contents at offset, deflated; stored instead when deflating
// does not make them smaller.
WrittenData writeContents(const AddedFile& file, const TempWriter& to, std::uint64_t offset) {
  WrittenData written;
  // The CRC is taken over the uncompressed bytes and kept from the first pass.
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
      if (result == Z_STREAM_ERROR) throw ToolError(to.label() + ": cannot compress " + file.memberName());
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
  // Deflated output is kept only when strictly smaller: 100 bytes that deflate to 100 are stored.
  if (written.compressed < file.size()) return written;
  // The stored bytes overwrite the deflated ones from the same offset; the deflated output was no
  // shorter, so its tail can remain past the stored data.
  written = WrittenData{0, written.crc, file.size()};
  std::uint64_t at = offset;
  file.readAgainInto([&](std::string_view piece) {
    to.writeAt(at, piece);
    at += piece.size();
  });
  return written;
}

// Writes one added file's local header and data at offset; returns its
// directory entry.
std::string writeMember(const AddedFile& file, const TempWriter& to, std::uint64_t offset, std::uint64_t& next) {
  const std::string& name = file.memberName();
  const auto [time, date] = dosTimeAndDate(file.status().st_mtime);
  // The local header has no extra field, so the data begins right after the name; it is written
  // first because the header needs its CRC and sizes.
  const std::uint64_t dataAt = offset + kLocalSize + name.size();
  const WrittenData data = writeContents(file, to, dataAt);
  const std::uint16_t flags = static_cast<std::uint16_t>((data.method == 8 ? kFlagMaximum : 0) | (needsUtf8Flag(name) ? kFlagUtf8 : 0));
  // Version needed to extract: 2.0 for deflate, 1.0 for stored.
  const std::uint16_t needed = data.method == 8 ? 20 : 10;

  std::string local;
  put32(local, kLocalSignature);
  put16(local, needed);
  put16(local, flags);
  put16(local, data.method);
  put16(local, time);
  put16(local, date);
  put32(local, data.crc);
  put32(local, data.compressed);
  put32(local, file.size());
  put16(local, name.size());
  put16(local, 0);
  local += name;
  to.writeAt(offset, local);
  next = dataAt + data.compressed;

  // External attributes carry the Unix file type and permissions in the high 16 bits; bit 0 of the
  // low byte is the DOS read-only bit, set when the owner cannot write.
  const std::uint32_t unixMode = S_IFREG | (file.status().st_mode & 0777);
  const std::uint32_t dosReadOnly = (file.status().st_mode & S_IWUSR) ? 0 : 1;
  std::string entry;
  put32(entry, kCentralSignature);
  put16(entry, kMadeByUnix);
  entry.append(local, 4, 28 - 4);  // version needed to name length, as in the local header
  put16(entry, 0);                 // extra
  put16(entry, 0);                 // comment
  put16(entry, 0);                 // disk
  put16(entry, 0);                 // internal attributes
  put32(entry, (static_cast<std::uint64_t>(unixMode) << 16) | dosReadOnly);
  // Fits in 32 bits because rewriteByAppending refuses results whose bound reaches kZip32Limit.
  put32(entry, offset);
  entry += name;
  return entry;
}

struct OldArchive {
  std::uint64_t directoryOffset = 0;
  // Entries are kept byte for byte apart from mark fields, so their local-header offsets still
  // hold after the front copy.
  std::vector<std::string> entries;  // without marks
  std::string comment;
};

std::optional<OldArchive> readOld(const Archive& archive) {
  const int fd = archive.file().fd();
  const auto size = static_cast<std::uint64_t>(archive.file().status().st_size);
  const std::string label = archive.label();
  const EndRecord end = findEndRecord(fd, size, label);
  const std::string_view record = end.bytes;
  // End-record fields: disk numbers at 4 and 6, entry counts at 8 and 10, directory size at 12 and
  // offset at 16; all-ones values are ZIP64 markers.
  if (le(record, 4, 2) != 0 || le(record, 6, 2) != 0 || le(record, 8, 2) != le(record, 10, 2) || le(record, 10, 2) == 0xFFFF ||
      le(record, 12, 4) == 0xFFFFFFFF || le(record, 16, 4) == 0xFFFFFFFF)
    return std::nullopt;  // ZIP64 or split: libzip's
  const CentralDirectory directory = readCentralDirectory(ByteReader(fd, size, label), end);
  OldArchive old;
  old.directoryOffset = directory.offset;
  // The comment begins after the 22-byte fixed part of the end record.
  old.comment = std::string(record.substr(22, end.commentLength));
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < directory.entries; ++i) {
    const std::optional<EntryShape> shape = shapeAt(directory.bytes, at);
    if (!shape) return std::nullopt;
    old.entries.push_back(withoutMarks(std::string_view(directory.bytes).substr(at, shape->size()), *shape));
    at += shape->size();
  }
  // Any bytes after the counted entries mean the directory does not read as whole entries.
  if (at != directory.bytes.size()) return std::nullopt;
  return old;
}

std::string endRecord(std::uint64_t entries, std::uint64_t directorySize, std::uint64_t directoryOffset, std::string_view comment) {
  std::string end;
  put32(end, kEndSignature);
  put16(end, 0);
  put16(end, 0);
  // Both counts are the same because the archive is on a single disk.
  put16(end, entries);
  put16(end, entries);
  put32(end, directorySize);
  put32(end, directoryOffset);
  put16(end, comment.size());
  end += comment;
  return end;
}

}  // namespace

bool rewriteByAppending(Archive& archive, const AppendRequest& request) {
  // Returning false here, before anything is written, leaves the work to libzip's rewrite.
  if (archive.localMarks() || !archive.membersOnly()) return false;
  std::optional<OldArchive> old = readOld(archive);
  if (!old) return false;
  const auto& files = *request.files;
  const std::string comment = request.comment.value_or(old->comment);
  // The largest the result can be, deflate's worst case included.
  std::uint64_t bound = old->directoryOffset + kCentralSize * files.size() + 22 + comment.size() + 4096;
  for (const std::string& entry : old->entries) bound += entry.size();
  for (const auto& file : files) {
    if (file->size() >= kZip32Limit) return false;
    // Per file: local header, directory entry, the name twice, the data, and deflate's growth of
    // about a thousandth plus 64 bytes; one 1,000,000-byte file named with 8 characters adds
    // kLocalSize + kCentralSize + 16 + 1,000,000 + 1,000 + 64.
    bound += kLocalSize + kCentralSize + 2 * file->memberName().size() + file->size() + file->size() / 1000 + 64;
  }
  if (bound >= kZip32Limit || old->entries.size() + files.size() >= kMaxEntries) return false;

  std::vector<unsigned char> markField;
  if (request.mark) {
    markField = request.mark->placeholder();
    // A mark that cannot fit is found here, before any write, so false can still be returned.
    if (!old->entries.empty() && !addMark(old->entries.front(), markField)) return false;
  }

  CommitOptions options;
  options.keepDate = request.keepDate;
  options.expectedBytes = request.expectedBytes;
  // commitWrite runs this on the flushed temporary file before it is renamed; the mark and label
  // are copied so that the callback holds its own.
  if (request.mark) options.finishTemp = [mark = *request.mark, label = archive.label()](int fd) { mark.sign(fd, label); };
  // From here on, failures throw instead of returning false; ArchiveFile's discardTemp removes the
  // temporary file.
  const TempWriter to(archive.file().beginOwnWrite(std::move(options)), archive.label());

  // Bytes copied in the kernel are not counted by furthest(), but they all lie below the directory
  // offset and so never pass the final end.
  copyFront(archive.file().fd(), to, old->directoryOffset);
  std::uint64_t next = old->directoryOffset;
  std::vector<std::string> entries = std::move(old->entries);
  for (const auto& file : files) {
    // offset is taken by value before next is advanced, so passing next twice is sound.
    entries.push_back(writeMember(*file, to, next, next));
    // With no old entries, the first added entry carries the mark; size() is 1 only right after
    // that first push.
    if (request.mark && entries.size() == 1 && !addMark(entries.front(), markField)) throw ToolError(to.label() + ": cannot stamp the archive");
  }
  const std::uint64_t directoryOffset = next;
  std::string directory;
  for (const std::string& entry : entries) directory += entry;
  const std::uint64_t directorySize = directory.size();
  directory += endRecord(entries.size(), directorySize, directoryOffset, comment);
  // The directory and end record are written in one call after the last member.
  to.writeAt(directoryOffset, directory);
  // A stored fallback can leave deflated bytes past the end. (Only then: a
  // truncation waits for the writeback under way, milliseconds a stamp.)
  const std::uint64_t end = directoryOffset + directory.size();
  if (to.furthest() > end && ::ftruncate(to.fd(), static_cast<off_t>(end)) != 0)
    throw ToolError(to.label() + ": cannot write: " + systemText(errno));
  // Flushes, signs through finishTemp, copies owner, mode and optionally the date, syncs, then
  // renames over the archive.
  archive.file().commitOwnWrite();
  return true;
}

}  // namespace qel::zip
