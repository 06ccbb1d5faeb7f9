// Hashing the front in chunks on two threads, and the tail.
#include "zip/mark/ArchiveDigest.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <optional>
#include <thread>

#include "zip/mark/DirectoryDigest.h"
#include "zip/mark/Mark.h"
#include "zip/mark/HelperThread.h"
#include "zip/tool/ToolError.h"

namespace qel::zip {
namespace {

// The mark version whose hash every front and tail digest here is made with. ContentDigest maps it
// to SHA-256, whatever version the checked mark carries.
constexpr int kVersion = 5;

// Writes eight bytes, lowest first: 0x0102 gives 02 01 00 00 00 00 00 00. This is the LE64(length)
// that the front digest hashes.
std::string le64(std::uint64_t value) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

// Reads exactly length bytes at offset into the caller's reusable buffer. It keeps going after
// short or interrupted reads, and it throws rather than hash a short chunk.
Digest chunkDigest(int fd, std::uint64_t offset, std::size_t length, std::vector<char>& buffer, const std::string& label) {
  buffer.resize(length);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd, buffer.data() + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError(label + ": cannot read: " + systemText(errno));
    if (got == 0) throw ToolError(label + ": cannot read: the archive ends early");
    done += static_cast<std::size_t>(got);
  }
  return frontChunkDigest(std::string_view(buffer.data(), length));
}

}  // namespace

Digest frontChunkDigest(std::string_view chunk) {
  ContentDigest digest = beginFrontChunk();
  digest.add(chunk);
  return digest.finish();
}

ContentDigest beginFrontChunk() { return ContentDigest(kVersion); }

std::vector<Digest> frontChunkDigests(int fd, std::uint64_t length, const std::string& label, std::size_t first) {
  // Rounds up: a front of 2.5 MiB gives three chunks, the last half a MiB long. An empty front
  // gives none, so its digest covers only the label and the length.
  const auto count = static_cast<std::size_t>((length + kFrontChunk - 1) / kFrontChunk);
  if (first >= count) return {};
  std::vector<Digest> digests(count - first);
  // Each thread takes the next chunk number from this shared counter. Each digest lands in the
  // slot for its chunk number, so the result is in chunk order, not thread order.
  std::atomic<std::size_t> next{first};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::atomic_flag failureTaken;
  auto work = [&] {
    std::vector<char> buffer;
    try {
      for (std::size_t chunk = next++; chunk < count && !failed; chunk = next++) {
        const std::uint64_t offset = chunk * kFrontChunk;
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kFrontChunk, length - offset));
        digests[chunk - first] = chunkDigest(fd, offset, size, buffer, label);
      }
    } catch (...) {
      // Only the first exception is kept. failed then stops both loops before their next chunk.
      if (!failureTaken.test_and_set()) failure = std::current_exception();
      failed = true;
    }
  };
  {
    std::optional<std::jthread> helper;
    // The calling thread runs the same loop whether or not a helper starts. The block ends before
    // failure is read, and destroying a jthread joins it, so both loops have finished by then.
    if (std::thread::hardware_concurrency() > 1 && count - first > 1) startHelper(helper, work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
  return digests;
}

// Beyond the label and the length, only the chunks' digests are hashed. They must therefore come
// in order from chunk 0, with none missing.
Digest frontDigest(const std::vector<Digest>& chunks, std::uint64_t length) {
  ContentDigest digest(kVersion);
  digest.add(std::string_view("QEL front\0", 10));
  digest.add(le64(length));
  for (const Digest& chunk : chunks) digest.add(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
  return digest.finish();
}

Digest frontDigestOf(int fd, const CentralDirectory& directory, const std::string& label) {
  return frontDigest(frontChunkDigests(fd, directory.offset, label), directory.offset);
}

Digest tailDigest(const ByteReader& reader, const CentralDirectory& directory) {
  // Only the first entry's mark data is blanked. markPlace gives a file offset, and subtracting
  // the directory's offset gives its place in bytes.
  std::string blanked = directory.bytes;
  if (const std::optional<MarkPlace> place = markPlace(directory)) {
    const auto at = static_cast<std::size_t>(place->offset - directory.offset);
    blanked.replace(at, place->length, place->length, '\0');
  }
  const std::uint64_t directoryEnd = directory.offset + directory.bytes.size();
  ContentDigest digest(kVersion);
  digest.add(std::string_view("QEL tail\0", 9));
  digest.add(blanked);
  // The bytes between the directory's end and the end record, such as ZIP64 records. With none,
  // this reads 0 bytes.
  digest.add(reader.at(directoryEnd, directory.endRecord.offset - directoryEnd, "the end of the directory"));
  // The end record's first 20 bytes stop just before its comment-length field, so a comment change
  // leaves this digest as it was.
  digest.add(std::string_view(directory.endRecord.bytes).substr(0, 20));
  return digest.finish();
}

Digest signedDirectoryDigest(int markVersion, const ByteReader& reader, const CentralDirectory& directory) {
  // Versions that coversEveryByte accepts sign the tail. Earlier ones sign the directory digest,
  // made with their own version's hash.
  return coversEveryByte(markVersion) ? tailDigest(reader, directory) : directoryDigest(directory, markVersion);
}

}  // namespace qel::zip
