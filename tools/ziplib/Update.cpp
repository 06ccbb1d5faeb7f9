// Rewriting archives for PKZIP's add, delete and comment forms.
#include "ziplib/Update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "ziplib/Archive.h"
#include "ziplib/EndRecord.h"
#include "ziplib/MemberNames.h"
#include "ziplib/ShownName.h"
#include "ziplib/Stamp.h"
#include "ziplib/ToolError.h"
#include "toolkit/host/UniqueFd.h"

namespace qel::zip {
namespace {

// The loaded files stay in rewrite's local vector through commit, which is when libzip reads the
// buffers that store hands it.
struct LoadedFile {
  std::string memberName;
  std::string bytes;  // held until the archive is written: libzip reads it then
  struct stat status {};
};

// Reads the host file whole into memory, in 64 KiB chunks until read returns 0. The size from
// fstat only sizes the reservation, so a file that grows or shrinks while it is read still loads
// what was read.
LoadedFile load(const FileToAdd& file) {
  const std::string name = shownName(file.host.filename().string());
  // Non-blocking: a FIFO is refused as "not a file" instead of waiting.
  UniqueFd fd(::open(file.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  // Errors name the file by the shown form of its host filename, not its full path. ENOENT is
  // worded as "file not found"; every other open failure carries the system's text.
  if (!fd) throw ToolError(name + (errno == ENOENT ? ": file not found" : ": cannot read: " + systemText(errno)));
  LoadedFile loaded{file.memberName, {}, {}};
  // A directory, device or FIFO passes open but fails S_ISREG here. Its status is kept for the
  // mode and mtime that store writes.
  if (::fstat(fd.get(), &loaded.status) != 0 || !S_ISREG(loaded.status.st_mode))
    throw ToolError(name + ": not a file");
  loaded.bytes.reserve(static_cast<std::size_t>(loaded.status.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError(name + ": cannot read: " + systemText(errno));
    if (got == 0) break;
    loaded.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return loaded;
}

// The later of two files stored under the same name wins, as it would have
// replaced the earlier one.
std::vector<LoadedFile> loadAll(const std::vector<FileToAdd>& files) {
  std::vector<LoadedFile> loaded;
  for (const FileToAdd& file : files) {
    // Each file is loaded, and may throw, before duplicates are weighed. The probe puts the new
    // name in all three name fields so that namesMember can compare an earlier name against it as
    // if it were a member. Adding "A.TXT" then "a.txt" keeps only "a.txt", at the end of the list.
    LoadedFile next = load(file);
    Member probe;
    probe.rawName = probe.utf8Name = probe.dosName = next.memberName;
    std::erase_if(loaded, [&](const LoadedFile& earlier) { return namesMember(earlier.memberName, probe); });
    loaded.push_back(std::move(next));
  }
  return loaded;
}

// Appends libzip's current error text for this archive's handle; it never returns.
[[noreturn]] void zipFailure(const Archive& archive, const std::string& what) {
  throw ToolError(archive.label() + ": " + what + ": " + zip_strerror(archive.zip()));
}

// Adds the file as a new member, or puts it in place of the member at replacing. Either way, the
// member then gets deflate, the file's mtime and its mode.
void store(const Archive& archive, const LoadedFile& file, std::optional<zip_uint64_t> replacing,
           const std::string& oldName) {
  zip_t* zip = archive.zip();
  zip_source_t* source = zip_source_buffer(zip, file.bytes.data(), file.bytes.size(), 0);
  if (source == nullptr) zipFailure(archive, "cannot add " + shownName(file.memberName));
  zip_uint64_t index = 0;
  if (replacing) {
    if (zip_file_replace(zip, *replacing, source, 0) != 0) {
      // libzip takes ownership of a source only when the call succeeds, so a failed replace or add
      // must free it here.
      zip_source_free(source);
      zipFailure(archive, "cannot replace " + shownName(file.memberName));
    }
    index = *replacing;
    // A replacement keeps the new file's spelling. Replacing "README" with a file named "readme"
    // renames the member.
    if (oldName != file.memberName && zip_file_rename(zip, index, file.memberName.c_str(), ZIP_FL_ENC_GUESS) != 0)
      zipFailure(archive, "cannot rename " + shownName(oldName));
  } else {
    const zip_int64_t added = zip_file_add(zip, file.memberName.c_str(), source, ZIP_FL_ENC_GUESS);
    if (added < 0) {
      zip_source_free(source);
      zipFailure(archive, "cannot add " + shownName(file.memberName));
    }
    index = static_cast<zip_uint64_t>(added);
  }
  // The high 16 bits hold the Unix type and permission bits. The low bit is the MS-DOS read-only
  // attribute, set when the owner write bit is clear: mode 0444 gives a low bit of 1, mode 0644
  // gives 0.
  const zip_uint32_t unixMode = S_IFREG | (file.status.st_mode & 0777);
  const zip_uint32_t dosReadOnly = (file.status.st_mode & S_IWUSR) ? 0 : 1;
  if (zip_set_file_compression(zip, index, ZIP_CM_DEFLATE, 0) != 0 ||
      zip_file_set_mtime(zip, index, file.status.st_mtime, 0) != 0 ||
      zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX, (unixMode << 16) | dosReadOnly) != 0)
    zipFailure(archive, "cannot add " + shownName(file.memberName));
}

// A 10,000,000-byte archive plus one 1,000,000-byte file gives 10,000,000 + 4,096 + 1,000,000 +
// 10,000 + 1,024 = 11,015,120 bytes, before any comment.
std::uint64_t expectedSize(const Archive& archive, const std::vector<LoadedFile>& files,
                           const std::optional<std::string>& comment) {
  // Deflate never grows data by more than a few bytes per 16 KiB block; the
  // margin also covers new headers and the mark.
  std::uint64_t bytes = static_cast<std::uint64_t>(archive.file().status().st_size) + 4096;
  for (const LoadedFile& file : files) bytes += file.bytes.size() + file.bytes.size() / 100 + 1024;
  if (comment) bytes += comment->size();
  return bytes;
}

void rewrite(Archive& archive, const UpdateRequest& request, Stamper* stamper) {
  if (request.comment) checkComment(*request.comment);
  const std::vector<Member> members = archive.members();
  // Every member a name matches is marked, so one name can remove several members that differ in
  // case. A name whose members an earlier name already took counts as unmatched.
  std::vector<bool> gone(members.size(), false);
  for (const std::string& name : request.remove) {
    bool matched = false;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (!gone[i] && namesMember(name, members[i])) gone[i] = matched = true;
    }
    if (!matched && request.everyNameMustMatch)
      throw ToolError(shownName(name) + ": no such member in " + archive.label() + "; not changed");
  }

  const std::vector<LoadedFile> files = loadAll(request.add);
  std::vector<std::optional<std::size_t>> replaces(files.size());
  std::vector<bool> replaced(members.size(), false);
  // Each added file replaces the first surviving member it names. Any further match is deleted, so
  // one member of that name is left.
  for (std::size_t f = 0; f < files.size(); ++f) {
    Member probe;
    probe.rawName = probe.utf8Name = probe.dosName = files[f].memberName;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (gone[i] || !namesMember(members[i].rawName, probe)) continue;
      if (!replaces[f]) {
        replaces[f] = i;
        replaced[i] = true;
      } else {
        gone[i] = true;  // a second member of the same name, in another case
      }
    }
  }
  // kept includes members that are being replaced; fresh counts files that add a new member.
  // Removing the only member and adding nothing gives 0 + 0 and is refused before anything
  // changes.
  const auto kept = static_cast<std::size_t>(std::count(gone.begin(), gone.end(), false));
  const auto fresh = static_cast<std::size_t>(std::count(replaces.begin(), replaces.end(), std::nullopt));
  if (kept + fresh == 0)
    throw ToolError(archive.label() + (members.empty() ? ": the archive has no members; not changed"
                                                       : ": that would delete every member; not changed"));

  // The facts come first: libzip reads only members that are not yet changed.
  std::vector<MemberFacts> facts;
  // The facts list the kept members in archive order, then the added files in load order. Their
  // content is hashed from the bytes already in memory.
  if (stamper != nullptr) {
    std::vector<Member> keptMembers;
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Only an encrypted member that would be carried over unchanged is refused. A deleted or
      // replaced one is never read.
      if (members[i].encrypted && !gone[i] && !replaced[i])
        throw ToolError(members[i].shownName + ": an encrypted member cannot be stamped; not changed");
      if (!gone[i] && !replaced[i]) keptMembers.push_back(members[i]);
    }
    facts = factsOf(archive, keptMembers);
    for (const LoadedFile& file : files) {
      ContentDigest digest;
      digest.add(file.bytes);
      facts.push_back(MemberFacts{file.memberName, file.bytes.size(), digest.finish()});
    }
  }

  for (std::size_t i = 0; i < members.size(); ++i) {
    // Deletes by the indices read before any change. zip_delete only marks the entry, so the
    // indices of the other members stay valid.
    if (gone[i] && zip_delete(archive.zip(), members[i].index) != 0) zipFailure(archive, "cannot delete " + members[i].shownName);
  }
  for (std::size_t f = 0; f < files.size(); ++f) {
    std::optional<zip_uint64_t> index;
    std::string oldName;
    if (replaces[f]) {
      index = members[*replaces[f]].index;
      oldName = members[*replaces[f]].rawName;
    }
    store(archive, files[f], index, oldName);
  }
  // Marks are dropped after the changes, so no member, new or kept, carries an old mark. The
  // placeholder then goes on the first member of the updated list, which exists because kept +
  // fresh is at least 1.
  removeMarks(archive);
  // The mark covers the directory as written, so it is signed last, on the
  // written file, in the place a placeholder of its length kept for it.
  std::optional<PendingMark> mark;
  if (stamper != nullptr) {
    mark = PendingMark{&stamper->key(), stamper->boardName(), std::time(nullptr), membersDigest(facts)};
    putMark(archive, archive.members().front().index, mark->placeholder());
  }

  CommitOptions options;
  options.keepDate = request.keepDate;
  options.expectedBytes = expectedSize(archive, files, request.comment);
  // Everything is captured by value, because the lambda runs during commit on the temporary file.
  // The comment goes in first and the signing last, so signing sees the final end record.
  options.finishTemp = [comment = request.comment, mark, label = archive.label()](int fd) {
    if (comment) {
      struct stat status {};
      if (::fstat(fd, &status) != 0) throw ToolError(label + ": " + systemText(errno));
      // Passes false for keepDate, which commit handles through options.keepDate.
      replaceComment(fd, status, *comment, false, label);
    }
    if (mark) mark->sign(fd, label);
  };
  archive.commit(std::move(options));
}

}  // namespace

void updateArchive(Archive& archive, const UpdateRequest& request, Stamper* stamper) {
  rewrite(archive, request, stamper);
}

// When the found mark does not fit this key, or the directory has changed, the whole archive is
// rewritten with only the new comment. That reads the members again and stamps it anew.
CommentChange setCommentStamped(Archive& archive, const std::string& comment, bool keepDate, Stamper& stamper) {
  checkComment(comment);
  if (!markStillFits(archive, findMark(archive), stamper.key().publicKey())) {
    UpdateRequest request;
    request.keepDate = keepDate;
    request.comment = comment;
    rewrite(archive, request, &stamper);
    return CommentChange::Stamped;
  }
  // This key's mark, and the directory is still the one it signed: only the
  // end record changes, whatever the archive's size. The members' contents
  // are not read, so the mark is kept, not vouched for.
  const std::string label = archive.label();
  // Reopens the path for writing, then compares device and inode with the file the Archive opened,
  // so that the edit lands on that same file.
  UniqueFd fd(::open(archive.file().path().c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat status {};
  if (!fd || ::fstat(fd.get(), &status) != 0) throw ToolError(label + ": cannot open: " + systemText(errno));
  if (status.st_dev != archive.file().status().st_dev || status.st_ino != archive.file().status().st_ino)
    throw ToolError(label + ": the archive was replaced while PKZIP worked; not changed");
  replaceComment(fd.get(), status, comment, keepDate, label, archive.comment());
  return CommentChange::MarkKept;
}

}  // namespace qel::zip
