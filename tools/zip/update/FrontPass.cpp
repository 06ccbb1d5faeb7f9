// Members and chunks as one list of work, in the order of their bytes.
#include "zip/update/FrontPass.h"

#include <atomic>
#include <exception>
#include <optional>
#include <thread>

#include "zip/mark/ArchiveDigest.h"
#include "zip/mark/HelperThread.h"
#include "zip/mark/Mark.h"
#include "zip/stamp/Stamp.h"

namespace qel::zip {
namespace {

struct Work {
  enum class Kind { Member, Chunk, LastChunk } kind;
  std::size_t index;  // into kept or into the chunks
};

// Members in their own order (so that a damaged one is named as a reading
// one by one would name it), each chunk before the first member that ends
// past it: what the copy makes first is taken first.
std::vector<Work> inCopyOrder(const Archive& archive, const std::vector<Member>& kept, std::size_t chunks, bool lastChunk) {
  std::vector<Work> order;
  order.reserve(kept.size() + chunks + 1);
  std::size_t chunk = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const DataSpan* span = archive.spanOf(kept[i]);
    const std::uint64_t end = span != nullptr ? span->offset + span->length : 0;
    while (chunk < chunks && (chunk + 1) * kFrontChunk <= end) order.push_back({Work::Kind::Chunk, chunk++});
    order.push_back({Work::Kind::Member, i});
  }
  while (chunk < chunks) order.push_back({Work::Kind::Chunk, chunk++});
  if (lastChunk) order.push_back({Work::Kind::LastChunk, chunks});
  return order;
}

}  // namespace

FrontDigests checkAndHashFront(const Archive& archive, const std::vector<Member>& kept, const CopiedFront& front) {
  const auto chunks = static_cast<std::size_t>(front.length() / kFrontChunk);
  const std::uint64_t wholeChunks = chunks * kFrontChunk;
  const std::vector<Work> order = inCopyOrder(archive, kept, chunks, front.length() > wholeChunks);
  FrontDigests digests{std::vector<Digest>(chunks), std::nullopt};
  std::vector<char> read(kept.size(), 0);  // not vector<bool>: each thread writes its own bytes
  std::vector<std::exception_ptr> memberFailures(kept.size());
  std::exception_ptr chunkFailure;
  std::atomic_flag chunkFailureTaken;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const InPlaceBytes inPlace = [&front](std::uint64_t offset, std::uint64_t length) { return front.bytes(offset, length); };
  const std::function<bool(std::string_view)> checkOnly = [](std::string_view) { return true; };
  // Every piece of work taken is finished, so when a member fails every
  // earlier one has been read.
  auto work = [&] {
    ReadBuffers buffers;
    for (std::size_t at = next++; at < order.size() && !failed; at = next++) {
      const Work piece = order[at];
      try {
        switch (piece.kind) {
          case Work::Kind::Member:
            read[piece.index] = archive.readDirectly(kept[piece.index], buffers, checkOnly, nullptr, &inPlace) ? 1 : 0;
            break;
          case Work::Kind::Chunk:
            digests.chunks[piece.index] = frontChunkDigest(front.bytes(piece.index * kFrontChunk, kFrontChunk));
            break;
          case Work::Kind::LastChunk:
            digests.lastChunk.emplace(beginFrontChunk());
            digests.lastChunk->add(front.bytes(wholeChunks, front.length() - wholeChunks));
            break;
        }
      } catch (...) {
        if (piece.kind == Work::Kind::Member) {
          memberFailures[piece.index] = std::current_exception();
        } else if (!chunkFailureTaken.test_and_set()) {
          chunkFailure = std::current_exception();
        }
        failed = true;
      }
    }
  };
  {
    std::optional<std::jthread> helper;
    if (std::thread::hardware_concurrency() > 1 && order.size() > 1) startHelper(helper, work);
    work();
  }
  // In the members' order, those libzip reads among them: the first damaged
  // one, whichever way it is read, is the one named.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (memberFailures[i]) std::rethrow_exception(memberFailures[i]);
    if (chunkFailure) std::rethrow_exception(chunkFailure);  // the copy failed: what is left was not read
    if (!read[i]) factsOf(archive, kept[i], kNewMarkVersion);
  }
  if (chunkFailure) std::rethrow_exception(chunkFailure);
  return digests;
}

}  // namespace qel::zip
