// Copying the members in front of the directory, the added files after
// them, and the directory and end record written anew.
#include "zip/update/AppendingRewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "zip/format/EndRecord.h"
#include "zip/archive/NewMember.h"
#include "zip/format/TempWriter.h"
#include "zip/tool/ToolError.h"
#include "zip/format/ZipBytes.h"

namespace qel::zip {
namespace {

constexpr std::uint64_t kZip32Limit = 0xFFFFFFFF;  // what needs ZIP64 records from here on
constexpr std::uint64_t kMaxEntries = 0xFFFF;
// The copy goes in pieces small enough that the readers of the new file
// start soon after it, with the writeback started every few of them.
constexpr std::size_t kCopyPiece = 1 << 20;
constexpr std::uint64_t kWritebackPiece = 8 << 20;
// Room for a mark field in an extra block: its header and the longest mark.
constexpr std::size_t kMarkRoom = 4 + 255;

// One directory entry's parts, as lengths within the entry.
struct EntryShape {
  std::size_t nameLength = 0;
  std::size_t extraLength = 0;
  std::size_t commentLength = 0;
  std::size_t size() const { return kCentralSize + nameLength + extraLength + commentLength; }
};

std::optional<EntryShape> shapeAt(std::string_view directory, std::size_t at) {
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
  forEachExtraField(extra, [&](std::uint16_t id, std::size_t at, std::size_t length) {
    if (id != kMarkHeaderId) return;
    kept.append(extra.substr(from, at - 4 - from));
    from = at + length;
  });
  if (from == 0) return std::string(entry);
  kept.append(extra.substr(from));
  std::string result(entry.substr(0, extraAt));
  result += kept;
  result += entry.substr(extraAt + shape.extraLength);
  setLe16(result, 30, kept.size());
  return result;
}

// The entry with the mark field added at the end of its extra block (start
// made sure of the room; a new entry has an empty block).
void addMark(std::string& entry, const std::vector<unsigned char>& field) {
  const EntryShape shape = *shapeAt(entry, 0);
  std::string added;
  putLe16(added, kMarkHeaderId);
  putLe16(added, field.size());
  added.append(field.begin(), field.end());
  entry.insert(kCentralSize + shape.nameLength + shape.extraLength, added);
  setLe16(entry, 30, shape.extraLength + added.size());
}

// The archive's bytes [0, length) into the new file at the same offsets,
// inside the kernel where it can, with writeback started piece by piece,
// each piece told to the front's readers and its old pages let go. A stop
// asked for ends it at the next piece.
void copyFront(int from, const TempWriter& to, std::uint64_t length, CopiedFront* front, const std::stop_token& stop) {
  loff_t in = 0;
  loff_t out = 0;
  loff_t writtenBack = 0;
  bool kernelCopy = true;
  std::vector<char> buffer;
  while (static_cast<std::uint64_t>(in) < length && !stop.stop_requested()) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyPiece, length - static_cast<std::uint64_t>(in)));
    ssize_t copied = -1;
    if (kernelCopy) {
      copied = ::copy_file_range(from, &in, to.fd(), &out, piece, 0);
      if (copied < 0 && errno == EINTR) continue;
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
    if (copied == 0) throw ToolError(to.label() + ": cannot read: the archive ends early");
    if (front != nullptr) front->copied(static_cast<std::uint64_t>(out));
    if (static_cast<std::uint64_t>(out - writtenBack) >= kWritebackPiece || static_cast<std::uint64_t>(out) == length) {
      ::sync_file_range(to.fd(), writtenBack, out - writtenBack, SYNC_FILE_RANGE_WRITE);
      writtenBack = out;
    }
    // The old file's cached pages are dropped as soon as they are copied,
    // here beside the check, rather than all at once when the replaced
    // archive's last descriptor closes, last in the stamp, after the flush:
    // that close took 2.3 to 2.7 ms at 5 MB (under 1 ms now) and 175 ms at
    // 500 MB (125 ms now, the freeing of its blocks). Nothing reads the old
    // bytes again but a member libzip must read, from the disk then.
    ::posix_fadvise(from, in - copied, copied, POSIX_FADV_DONTNEED);
  }
}

}  // namespace

struct AppendingRewrite::Old {
  std::uint64_t directoryOffset = 0;
  std::vector<std::string> entries;  // without marks
  std::string comment;
};

namespace {

std::unique_ptr<AppendingRewrite::Old> readOld(const Archive& archive) {
  const CentralDirectory& directory = archive.directory();
  const EndRecord& end = directory.endRecord;
  const std::string_view record = end.bytes;
  if (le(record, 4, 2) != 0 || le(record, 6, 2) != 0 || le(record, 8, 2) != le(record, 10, 2) || le(record, 10, 2) == 0xFFFF ||
      le(record, 12, 4) == 0xFFFFFFFF || le(record, 16, 4) == 0xFFFFFFFF)
    return nullptr;  // ZIP64 or split: libzip's
  auto old = std::make_unique<AppendingRewrite::Old>();
  old->directoryOffset = directory.offset;
  old->comment = std::string(record.substr(22, end.commentLength));
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < directory.entries; ++i) {
    const std::optional<EntryShape> shape = shapeAt(directory.bytes, at);
    if (!shape) return nullptr;
    old->entries.push_back(withoutMarks(std::string_view(directory.bytes).substr(at, shape->size()), *shape));
    at += shape->size();
  }
  if (at != directory.bytes.size()) return nullptr;
  return old;
}


}  // namespace

std::unique_ptr<AppendingRewrite> AppendingRewrite::start(Archive& archive, const std::vector<std::unique_ptr<AddedFile>>& files,
                                                          std::optional<std::string> comment, std::uint64_t expectedBytes) {
  if (archive.localMarks() || !archive.membersOnly() || !archive.plain()) return nullptr;
  std::unique_ptr<Old> old = readOld(archive);
  if (!old) return nullptr;
  std::string kept = comment ? std::move(*comment) : old->comment;
  // The largest the result can be, deflate's worst case and a mark included.
  std::uint64_t bound = old->directoryOffset + kCentralSize * files.size() + 22 + kept.size() + 4096;
  for (const std::string& entry : old->entries) bound += entry.size();
  for (const auto& file : files) {
    if (file->size() >= kZip32Limit) return nullptr;
    bound += kLocalSize + kCentralSize + 2 * file->memberName().size() + file->size() + file->size() / 1000 + 64;
  }
  if (bound >= kZip32Limit || old->entries.size() + files.size() >= kMaxEntries) return nullptr;
  if (!old->entries.empty() && shapeAt(old->entries.front(), 0)->extraLength + kMarkRoom > 0xFFFF) return nullptr;

  CommitOptions options;
  options.expectedBytes = expectedBytes;
  const int temp = archive.file().beginOwnWrite(std::move(options));
  return std::unique_ptr<AppendingRewrite>(new AppendingRewrite(archive, files, std::move(old), std::move(kept), temp));
}

AppendingRewrite::AppendingRewrite(Archive& archive, const std::vector<std::unique_ptr<AddedFile>>& files,
                                   std::unique_ptr<Old> old, std::string comment, int temp)
    : archive_(archive), files_(files), old_(std::move(old)), comment_(std::move(comment)), to_(temp, archive.label()) {
  try {
    front_ = CopiedFront::map(temp, old_->directoryOffset, archive.label());
    // The copy waits to be woken before it starts. A thread just made
    // starts on its maker's core and may take the core from it: the copy
    // did, for its whole length, in half of the stamps timed, while the
    // other core idled and the check waited its turn. Woken, a thread is
    // placed on an idle core.
    copying_ = std::jthread([this](const std::stop_token& stop) {
      copyMayStart_.acquire();
      try {
        copyFront(archive_.file().fd(), to_, old_->directoryOffset, front_.get(), stop);
      } catch (...) {
        copyFailure_ = std::current_exception();
      }
      if (front_) front_->ended(copyFailure_);
    });
    copyMayStart_.release();
  } catch (const std::system_error& error) {
    throw ToolError(archive.label() + ": cannot start copying the archive: " + error.code().message() + "; not changed");
  }
}

AppendingRewrite::~AppendingRewrite() = default;

std::uint64_t AppendingRewrite::keptFront() const { return old_->directoryOffset; }

const CopiedFront* AppendingRewrite::copiedFront() const { return front_.get(); }

void AppendingRewrite::finish(const std::optional<PendingMark>& mark, bool keepDate) {
  copying_.join();
  if (copyFailure_) std::rethrow_exception(copyFailure_);
  std::vector<unsigned char> markField;
  if (mark) markField = mark->placeholder();
  std::vector<std::string> entries = std::move(old_->entries);
  if (mark && !entries.empty()) addMark(entries.front(), markField);
  std::uint64_t next = old_->directoryOffset;
  for (const auto& file : files_) {
    entries.push_back(writeNewMember(*file, to_, next, next));
    if (mark && entries.size() == 1) addMark(entries.front(), markField);
  }
  const std::uint64_t directoryOffset = next;
  std::string directory;
  for (const std::string& entry : entries) directory += entry;
  const std::uint64_t directorySize = directory.size();
  directory += makeEndRecord(entries.size(), directorySize, directoryOffset, comment_);
  to_.writeAt(directoryOffset, directory);
  // A stored fallback can leave deflated bytes past the end. (Only then: a
  // truncation waits for the writeback under way, milliseconds a stamp.)
  const std::uint64_t end = directoryOffset + directory.size();
  if (to_.furthest() > end && ::ftruncate(to_.fd(), static_cast<off_t>(end)) != 0)
    throw ToolError(to_.label() + ": cannot write: " + systemText(errno));

  CommitOptions options;
  options.keepDate = keepDate;
  if (mark) options.finishTemp = [signing = *mark, label = archive_.label()](int fd) { signing.sign(fd, label); };
  archive_.file().setCommitOptions(std::move(options));
  archive_.file().commitOwnWrite();
}

}  // namespace qel::zip
