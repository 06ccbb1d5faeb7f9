// Marks on archives through libzip's extra-field calls.
#include "zip/stamp/Stamp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <optional>
#include <thread>

#include "toolkit/host/WriteAll.h"
#include "zip/mark/ArchiveDigest.h"
#include "zip/mark/DirectoryDigest.h"
#include "zip/format/LocalHeaders.h"
#include "zip/tool/ShownName.h"
#include "zip/mark/HelperThread.h"
#include "zip/tool/ToolError.h"

namespace qel::zip {

namespace {

// The method as it opens a stored-data digest.
std::string methodBytes(std::uint16_t method) {
  // ZIP's byte order, low byte first: method 8 gives the two bytes 0x08, 0x00.
  return {static_cast<char>(method & 0xFF), static_cast<char>(method >> 8)};
}

}  // namespace

// The sink writes into digest_ without checking it; that holds because stored() hands the sink out
// only while digest_ is set.
MemberDigest::MemberDigest(const Member& member, int markVersion)
    : member_(member), storedData_(digestsStoredData(markVersion)), storedSink_([this](std::string_view bytes) { digest_->add(bytes); }) {
  // For a mark that covers every byte, digest_ stays empty: addContents then ignores every byte,
  // stored() returns null and finish() gives a zero Digest.
  if (coversEveryByte(markVersion)) return;
  digest_.emplace(markVersion);
  // The method's two bytes go in before any stored byte, so the same stored data under another
  // method gives another digest.
  if (storedData_) digest_->add(methodBytes(member.method));
}

// finish() ends the ContentDigest, so each MemberDigest is finished once.
MemberFacts MemberDigest::finish() { return MemberFacts{member_.rawName, member_.size, digest_ ? digest_->finish() : Digest{}}; }

// The callback returns true after every block so the read runs to the member's end; the stored
// sink is passed only when stored data counts.
MemberFacts factsOf(const Archive& archive, const Member& member, int markVersion) {
  MemberDigest digest(member, markVersion);
  archive.read(
      member,
      [&](std::string_view bytes) {
        digest.addContents(bytes);
        return true;
      },
      digest.stored());
  return digest.finish();
}

// Each slot of facts, done and errors belongs to one member index, and only the thread that took
// that index writes it, so they need no lock.
std::vector<MemberFacts> factsOf(const Archive& archive, const std::vector<Member>& members, int markVersion) {
  std::vector<MemberFacts> facts(members.size());
  std::vector<char> done(members.size(), 0);  // not vector<bool>: each thread writes its own bytes
  std::vector<std::exception_ptr> errors(members.size());
  // next hands out each index exactly once across both threads; failed makes both stop taking new
  // ones.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  // Members are taken in order and every member taken is finished, so when
  // one fails every earlier one has been read: the first damaged member is
  // the one named, as in a reading one by one.
  auto work = [&] {
    // One set of read buffers per thread, reused for every member it takes.
    ReadBuffers buffers;
    for (std::size_t i = next++; i < members.size() && !failed; i = next++) {
      try {
        MemberDigest digest(members[i], markVersion);
        const bool read = archive.readDirectly(
            members[i], buffers,
            [&](std::string_view bytes) {
              digest.addContents(bytes);
              return true;
            },
            digest.stored());
        // Leaving done[i] at 0 sends this member to the one-by-one pass after the join, which
        // reads it with factsOf.
        if (!read) continue;  // libzip's, below, in this thread
        facts[i] = digest.finish();
        done[i] = 1;
      } catch (...) {
        // The exception is kept at its member's index instead of leaving the thread, so the pass
        // below can rethrow it in member order.
        errors[i] = std::current_exception();
        failed = true;
      }
    }
  };
  {
    // The helper lives only in this scope: a jthread joins when destroyed, so both threads have
    // finished before the results are read.
    std::optional<std::jthread> helper;
    // With one core or one member, work runs alone in this thread.
    if (std::thread::hardware_concurrency() > 1 && members.size() > 1) startHelper(helper, work);
    work();
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Scanning in index order rethrows the lowest failing member first; undone members before it
    // are read here first, just as a reading one by one would read them.
    if (errors[i]) std::rethrow_exception(errors[i]);
    if (!done[i]) facts[i] = factsOf(archive, members[i], markVersion);
  }
  return facts;
}

FoundMark findMark(const Archive& archive) { return findMark(archive.directory()); }

// Each member is looked at in both its central and its local header; a header is deleted from only
// when it has at least one mark field, so members without one are left as they are.
void removeMarks(const Archive& archive) {
  for (const Member& member : archive.members()) {
    for (const zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
      if (zip_file_extra_fields_count_by_id(archive.zip(), member.index, kMarkHeaderId, where) > 0 &&
          zip_file_extra_field_delete_by_id(archive.zip(), member.index, kMarkHeaderId, ZIP_EXTRA_FIELD_ALL, where) != 0)
        throw ToolError(archive.label() + ": cannot remove the old mark: " + zip_strerror(archive.zip()));
    }
  }
}

// Only the central directory entry gets the field; the local header is left without one.
void putMark(const Archive& archive, zip_uint64_t index, const std::vector<unsigned char>& field) {
  if (zip_file_extra_field_set(archive.zip(), index, kMarkHeaderId, ZIP_EXTRA_FIELD_NEW, field.data(),
                               static_cast<zip_uint16_t>(field.size()), ZIP_FL_CENTRAL) != 0)
    throw ToolError(archive.label() + ": cannot stamp the archive: " + zip_strerror(archive.zip()));
}

MarkReport judgeMark(const Archive& archive, const FoundMark& mark, const std::vector<MemberFacts>& members) {
  // No mark gives a default report.
  if (!mark.present) return MarkReport{};
  const int version = hashVersionOf(mark.field);
  const CentralDirectory& directory = archive.directory();
  // Older versions: the members' digest from the facts and a digest of the central directory.
  if (!coversEveryByte(version))
    return checkMark(mark.field, membersDigest(members, version), directoryDigest(directory, version));
  // A mark covering every byte is judged on the file itself: the front (everything before the
  // central directory) and the tail from the directory on.
  const int fd = archive.file().fd();
  const ByteReader reader(fd, static_cast<std::uint64_t>(archive.file().status().st_size), archive.label());
  const Digest front = frontDigestOf(fd, directory, archive.label());
  MarkReport report = checkMark(mark.field, front, tailDigest(reader, directory));
  // The digest the mark states for the in-place comment change is not under
  // the signature itself: it must be the one the signature holds for.
  if (report.state == MarkState::Verified && report.members != front) {
    report.state = MarkState::Broken;
    report.reason = "the mark's own digest of the members was changed";
  }
  return report;
}

// sign() refuses unless the field at the mark's place has exactly the real mark's length, so the
// placeholder is made from the same key, name, time and version, with only the two digests zero.
std::vector<unsigned char> PendingMark::placeholder() const {
  return makeMark(*key, boardName, signedAt, Digest{}, Digest{}, kNewMarkVersion);
}

void PendingMark::sign(int fd, const std::string& label) const {
  struct stat status {};
  if (::fstat(fd, &status) != 0) throw ToolError(label + ": " + systemText(errno));
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // The written file's local headers are read again as readers would read them, which also yields
  // the directory used below.
  const HeaderSummary written = checkLocalHeaders(fd, size, label);
  if (!written.ambiguity.empty())
    throw misleadingArchive(label, "even rewritten, ZIP readers would read it differently: " + written.ambiguity);
  const ByteReader reader(fd, size, label);
  const CentralDirectory& directory = written.directory;  // read once, by the check above
  // A copy, so sign() stays const and the shared chunk digests stay as they are.
  std::vector<Digest> chunks = sharedChunks;
  if (begunChunk) {
    // The begun chunk ends at the next chunk boundary or at the directory, whichever comes first.
    // With 2 shared chunks of K bytes and the directory at 2.5K, chunkEnd is 2.5K and keptFront
    // must lie in [2K, 2.5K].
    const std::uint64_t chunkEnd = std::min<std::uint64_t>((chunks.size() + 1) * kFrontChunk, directory.offset);
    if (keptFront < chunks.size() * kFrontChunk || keptFront > chunkEnd)
      throw ToolError(label + ": cannot stamp the archive: the kept bytes are not where they were");
    // This adds the bytes written after the kept ones and finishes the shared digest; the copy
    // that signs spends it.
    begunChunk->add(reader.at(keptFront, chunkEnd - keptFront, "the front"));
    chunks.push_back(begunChunk->finish());
  }
  // The remaining chunks are hashed from the file, numbered from the first index not yet held.
  for (const Digest& chunk : frontChunkDigests(fd, directory.offset, label, chunks.size())) chunks.push_back(chunk);
  const std::vector<unsigned char> field = makeMark(*key, boardName, signedAt, frontDigest(chunks, directory.offset),
                                                    tailDigest(reader, directory), kNewMarkVersion);
  // The mark is written in place without moving any byte, so its place is found again in the
  // written directory and must be exactly the field's size.
  const std::optional<MarkPlace> place = markPlace(directory);
  if (!place || place->length != field.size()) throw ToolError(label + ": cannot stamp the archive: the mark's place is lost");
  if (!host::writeAllAt(fd, std::string_view(reinterpret_cast<const char*>(field.data()), field.size()), place->offset))
    throw ToolError(label + ": cannot stamp the archive: " + systemText(errno));
}

}  // namespace qel::zip
