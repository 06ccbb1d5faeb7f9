// Marks on archives through libzip's extra-field calls.
#include "ziplib/Stamp.h"

#include <unistd.h>

#include <cerrno>
#include <exception>

#include "ziplib/DirectoryDigest.h"
#include "ziplib/ToolError.h"

namespace qel::zip {

MemberFacts factsOf(const Archive& archive, const Member& member) {
  ContentDigest digest;
  archive.read(member, [&](std::string_view bytes) {
    digest.add(bytes);
    return true;
  });
  return MemberFacts{member.rawName, member.size, digest.finish()};
}

// Members that cannot be read directly are digested here, on the calling thread, before any worker
// starts; marking them done makes the workers skip them.
MemberReading::MemberReading(const Archive& archive, std::vector<Member> members)
    : archive_(archive),
      members_(std::move(members)),
      facts_(members_.size()),
      done_(members_.size(), 0),
      errors_(members_.size()) {
  // A damaged one among these stops nothing: an earlier member read in the
  // background may be damaged too, and it is the one to name.
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (archive_.readsDirectly(members_[i])) continue;
    try {
      facts_[i] = factsOf(archive_, members_[i]);
    } catch (...) {
      errors_[i] = std::current_exception();
    }
    done_[i] = 1;
  }
  // Two workers only when the machine runs more than one thread and there is more than one member.
  const unsigned threads = std::thread::hardware_concurrency() > 1 && members_.size() > 1 ? 2 : 1;
  for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { work(); });
}

// Setting stopping_ first makes each worker stop taking new members, so the join waits only for
// the member each has in hand.
MemberReading::~MemberReading() {
  stopping_ = true;
  threads_.clear();  // joins
}

void MemberReading::work() {
  // Members are taken in order and every member taken is finished, so when
  // one fails every earlier one has been read: the first damaged member is
  // the one named, as in a reading one by one.
  ReadBuffers buffers;
  // Each index is taken once from next_; after a failure neither worker takes another, so later
  // members stay unread while every earlier one is finished.
  for (std::size_t i = next_++; i < members_.size() && !failed_ && !stopping_; i = next_++) {
    if (done_[i]) continue;
    try {
      ContentDigest digest;
      archive_.readDirectly(members_[i], buffers, [&](std::string_view bytes) {
        digest.add(bytes);
        return true;
      });
      facts_[i] = MemberFacts{members_[i].rawName, members_[i].size, digest.finish()};
    } catch (...) {
      errors_[i] = std::current_exception();
      failed_ = true;
    }
    done_[i] = 1;
  }
}

// After the join, errors are rethrown in member order, so the lowest-numbered damaged member is
// named, whether it was read here in the constructor or by a worker.
const std::vector<MemberFacts>& MemberReading::finish() {
  threads_.clear();  // joins
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (errors_[i]) std::rethrow_exception(errors_[i]);
  }
  return facts_;
}

// Looks only at the first member's central extra fields: a count of zero or below means no mark,
// and more than one field marks it present but leaves the field empty.
FoundMark findMark(const Archive& archive) {
  FoundMark mark;
  const std::vector<Member> members = archive.members();
  if (members.empty()) return mark;
  const zip_uint64_t first = members.front().index;
  const zip_int16_t count = zip_file_extra_fields_count_by_id(archive.zip(), first, kMarkHeaderId, ZIP_FL_CENTRAL);
  if (count <= 0) return mark;
  mark.present = true;
  if (count > 1) return mark;  // an empty field reads as unreadable
  zip_uint16_t length = 0;
  const zip_uint8_t* data =
      zip_file_extra_field_get_by_id(archive.zip(), first, kMarkHeaderId, 0, &length, ZIP_FL_CENTRAL);
  if (data != nullptr) mark.field.assign(data, data + length);
  return mark;
}

// Deletes every mark field, central and local, of every member; deletion is tried only where one
// exists.
void removeMarks(const Archive& archive) {
  for (const Member& member : archive.members()) {
    for (const zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
      if (zip_file_extra_fields_count_by_id(archive.zip(), member.index, kMarkHeaderId, where) > 0 &&
          zip_file_extra_field_delete_by_id(archive.zip(), member.index, kMarkHeaderId, ZIP_EXTRA_FIELD_ALL, where) != 0)
        throw ToolError(archive.label() + ": cannot remove the old mark: " + zip_strerror(archive.zip()));
    }
  }
}

// The field goes to the central entry alone; its length must fit the 16-bit extra-field length.
void putMark(const Archive& archive, zip_uint64_t index, const std::vector<unsigned char>& field) {
  if (zip_file_extra_field_set(archive.zip(), index, kMarkHeaderId, ZIP_EXTRA_FIELD_NEW, field.data(),
                               static_cast<zip_uint16_t>(field.size()), ZIP_FL_CENTRAL) != 0)
    throw ToolError(archive.label() + ": cannot stamp the archive: " + zip_strerror(archive.zip()));
}

// With no mark the report stays Missing; otherwise the directory is read again from the file and
// digested for checkMark.
MarkReport judgeMark(const Archive& archive, const FoundMark& mark, const std::vector<MemberFacts>& members) {
  if (!mark.present) return MarkReport{};
  return checkMark(mark.field, membersDigest(members), directoryDigest(directoryOf(archive.file().fd(), archive.label())));
}

bool markStillFits(const Archive& archive, const FoundMark& mark, const PublicKey& key) {
  if (!mark.present) return false;
  const MarkReport report = readMark(mark.field);
  return report.state == MarkState::Verified && report.publicKey == key &&
         markFitsDirectory(mark.field, directoryDigest(directoryOf(archive.file().fd(), archive.label())));
}

// The directory on disk already holds a mark of the same length; it is rebuilt with that
// directory's digest and written over the old bytes in place, so a length change is refused.
void PendingMark::sign(int fd, const std::string& label) const {
  const CentralDirectory directory = directoryOf(fd, label);
  const std::vector<unsigned char> field = makeMark(*key, boardName, signedAt, members, directoryDigest(directory));
  const std::optional<MarkPlace> place = markPlace(directory);
  if (!place || place->length != field.size()) throw ToolError(label + ": cannot stamp the archive: the mark's place is lost");
  std::size_t done = 0;
  // Short writes continue at offset plus done, EINTR is retried, and an error or a zero-byte write
  // throws.
  while (done < field.size()) {
    const ssize_t wrote = ::pwrite(fd, field.data() + done, field.size() - done, static_cast<off_t>(place->offset + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) throw ToolError(label + ": cannot stamp the archive: " + systemText(errno));
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace qel::zip
