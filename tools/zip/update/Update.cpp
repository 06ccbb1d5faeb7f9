// Rewriting archives for PKZIP's add, delete and comment forms.
#include "zip/update/Update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <future>
#include <system_error>

#include "zip/archive/AddedFile.h"
#include "zip/update/AppendingRewrite.h"
#include "zip/update/FrontPass.h"
#include "zip/mark/ArchiveDigest.h"
#include "zip/archive/Archive.h"
#include "zip/format/EndRecord.h"
#include "zip/archive/MemberNames.h"
#include "zip/tool/ShownName.h"
#include "zip/stamp/Stamp.h"
#include "zip/tool/ToolError.h"

namespace qel::zip {
namespace {

using AddedFiles = std::vector<std::unique_ptr<AddedFile>>;

// The later of two files stored under the same name wins, as it would have
// replaced the earlier one.
AddedFiles openAll(const std::vector<FileToAdd>& files) {
  AddedFiles opened;
  for (const FileToAdd& file : files) {
    auto next = std::make_unique<AddedFile>(file.host, file.memberName);
    Member probe;
    probe.rawName = probe.utf8Name = probe.dosName = next->memberName();
    std::erase_if(opened, [&](const std::unique_ptr<AddedFile>& earlier) { return namesMember(earlier->memberName(), probe); });
    opened.push_back(std::move(next));
  }
  return opened;
}

[[noreturn]] void zipFailure(const Archive& archive, const std::string& what) {
  throw ToolError(archive.label() + ": " + what + ": " + zip_strerror(archive.zip()));
}

void store(const Archive& archive, AddedFile& file, std::optional<zip_uint64_t> replacing, const std::string& oldName) {
  zip_t* zip = archive.zip();
  zip_source_t* source = file.makeSource();
  if (source == nullptr) zipFailure(archive, "cannot add " + shownName(file.memberName()));
  zip_uint64_t index = 0;
  if (replacing) {
    if (zip_file_replace(zip, *replacing, source, 0) != 0) {
      zip_source_free(source);
      zipFailure(archive, "cannot replace " + shownName(file.memberName()));
    }
    index = *replacing;
    if (oldName != file.memberName() && zip_file_rename(zip, index, file.memberName().c_str(), ZIP_FL_ENC_GUESS) != 0)
      zipFailure(archive, "cannot rename " + shownName(oldName));
  } else {
    const zip_int64_t added = zip_file_add(zip, file.memberName().c_str(), source, ZIP_FL_ENC_GUESS);
    if (added < 0) {
      zip_source_free(source);
      zipFailure(archive, "cannot add " + shownName(file.memberName()));
    }
    index = static_cast<zip_uint64_t>(added);
  }
  const zip_uint32_t unixMode = S_IFREG | (file.status().st_mode & 0777);
  const zip_uint32_t dosReadOnly = (file.status().st_mode & S_IWUSR) ? 0 : 1;
  if (zip_set_file_compression(zip, index, ZIP_CM_DEFLATE, 0) != 0 ||
      zip_file_set_mtime(zip, index, file.status().st_mtime, 0) != 0 ||
      zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX, (unixMode << 16) | dosReadOnly) != 0)
    zipFailure(archive, "cannot add " + shownName(file.memberName()));
}

std::uint64_t expectedSize(const Archive& archive, const AddedFiles& files,
                           const std::optional<std::string>& comment) {
  // Deflate never grows data by more than a few bytes per 16 KiB block; the
  // margin also covers new headers and the mark.
  std::uint64_t bytes = static_cast<std::uint64_t>(archive.file().status().st_size) + 4096;
  for (const auto& file : files) bytes += file->size() + file->size() / 100 + 1024;
  if (comment) bytes += comment->size();
  return bytes;
}

// Which members go, which stay and which files replace which member.
struct RewritePlan {
  std::vector<Member> members;  // as the archive was opened
  std::vector<bool> gone;       // deleted, or a twin of a replaced member
  std::vector<bool> replaced;
  AddedFiles files;
  std::vector<std::optional<std::size_t>> replaces;  // per file: the member it replaces
  std::vector<Member> kept;                           // neither gone nor replaced
};

RewritePlan plan(const Archive& archive, const UpdateRequest& request, bool stamping) {
  RewritePlan plan;
  plan.members = archive.members();
  const std::vector<Member>& members = plan.members;
  plan.gone.assign(members.size(), false);
  for (const std::string& name : request.remove) {
    bool matched = false;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (!plan.gone[i] && namesMember(name, members[i])) plan.gone[i] = matched = true;
    }
    if (!matched && request.everyNameMustMatch)
      throw ToolError(shownName(name) + ": no such member in " + archive.label() + "; not changed");
  }

  plan.files = openAll(request.add);
  plan.replaces.resize(plan.files.size());
  plan.replaced.assign(members.size(), false);
  for (std::size_t f = 0; f < plan.files.size(); ++f) {
    Member probe;
    probe.rawName = probe.utf8Name = probe.dosName = plan.files[f]->memberName();
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (plan.gone[i] || !namesMember(members[i].rawName, probe)) continue;
      if (!plan.replaces[f]) {
        plan.replaces[f] = i;
        plan.replaced[i] = true;
      } else {
        plan.gone[i] = true;  // a second member of the same name, in another case
      }
    }
  }
  const auto kept = static_cast<std::size_t>(std::count(plan.gone.begin(), plan.gone.end(), false));
  const auto fresh = static_cast<std::size_t>(std::count(plan.replaces.begin(), plan.replaces.end(), std::nullopt));
  if (kept + fresh == 0)
    throw ToolError(archive.label() + (members.empty() ? ": the archive has no members; not changed"
                                                       : ": that would delete every member; not changed"));

  for (std::size_t i = 0; i < members.size(); ++i) {
    if (plan.gone[i] || plan.replaced[i]) continue;
    if (stamping && members[i].encrypted)
      throw ToolError(members[i].shownName + ": an encrypted member cannot be stamped; not changed", kExitMarkBroken);
    plan.kept.push_back(members[i]);
  }
  return plan;
}

// A mark of this board's, signed now (the key is loaded or made here).
PendingMark markBy(Stamper& stamper) {
  PendingMark mark;
  mark.key = &stamper.key();
  mark.boardName = stamper.boardName();
  mark.signedAt = std::time(nullptr);
  return mark;
}

// Reads and checks every kept member (libzip reads only members that are not
// yet changed) and then gets the key: it is loaded (or made) only once the
// members proved sound. When the new archive starts with the old one's
// bytes, the check and the mark's digests of them are one reading of the
// new file's copy (FrontPass.h); else the digests that can be are made on
// the old file meanwhile.
PendingMark prepareMark(const Archive& archive, const RewritePlan& plan, const AppendingRewrite* appending, Stamper& stamper) {
  if (appending != nullptr && appending->copiedFront() != nullptr) {
    FrontDigests front = checkAndHashFront(archive, plan.kept, *appending->copiedFront());
    PendingMark mark = markBy(stamper);
    mark.sharedChunks = std::move(front.chunks);
    if (front.lastChunk) {
      mark.begunChunk = std::make_shared<ContentDigest>(std::move(*front.lastChunk));
      mark.keptFront = appending->keptFront();
    }
    return mark;
  }
  std::future<std::vector<Digest>> shared;
  try {
    if (appending != nullptr)
      shared = std::async(std::launch::async, frontChunkDigests, archive.file().fd(),
                          appending->keptFront() / kFrontChunk * kFrontChunk, archive.label(), 0);
  } catch (const std::system_error&) {
    // No thread to spare: the signing hashes the whole new file instead.
  }
  factsOf(archive, plan.kept, kNewMarkVersion);
  PendingMark mark = markBy(stamper);
  if (shared.valid()) mark.sharedChunks = shared.get();
  return mark;
}

// The plan through libzip's rewrite, which writes every local header anew.
void rewriteThroughLibzip(Archive& archive, const UpdateRequest& request, const RewritePlan& plan,
                          const std::optional<PendingMark>& mark) {
  for (std::size_t i = 0; i < plan.members.size(); ++i) {
    if (plan.gone[i] && zip_delete(archive.zip(), plan.members[i].index) != 0)
      zipFailure(archive, "cannot delete " + plan.members[i].shownName);
  }
  for (std::size_t f = 0; f < plan.files.size(); ++f) {
    std::optional<zip_uint64_t> index;
    std::string oldName;
    if (plan.replaces[f]) {
      index = plan.members[*plan.replaces[f]].index;
      oldName = plan.members[*plan.replaces[f]].rawName;
    }
    store(archive, *plan.files[f], index, oldName);
  }
  for (const AttributesFix& fix : archive.misTyped()) {
    if (plan.gone[fix.entry] || plan.replaced[fix.entry]) continue;
    if (zip_file_set_external_attributes(archive.zip(), fix.entry, 0, fix.madeBy, fix.attributes) != 0)
      zipFailure(archive, "cannot set the attributes of " + plan.members[fix.entry].shownName);
  }
  removeMarks(archive);
  // The mark covers the archive as written, so it is signed last, on the
  // written file, in the place a placeholder of its length kept for it.
  if (mark) putMark(archive, archive.members().front().index, mark->placeholder());

  CommitOptions options;
  options.keepDate = request.keepDate;
  options.expectedBytes = expectedSize(archive, plan.files, request.comment);
  options.finishTemp = [comment = request.comment, mark, label = archive.label()](int fd) {
    if (comment) {
      struct stat status {};
      if (::fstat(fd, &status) != 0) throw ToolError(label + ": " + systemText(errno));
      replaceComment(fd, status, *comment, false, label);
    }
    if (mark) mark->sign(fd, label);
  };
  try {
    archive.commit(std::move(options));
  } catch (const ToolError&) {
    // libzip knows only that a source failed; the file says what happened.
    for (const auto& file : plan.files) {
      if (!file->failure().empty()) throw ToolError(file->failure());
    }
    throw;
  }
}

}  // namespace

void updateArchive(Archive& archive, const UpdateRequest& request, Stamper* stamper) {
  if (request.comment) checkComment(*request.comment);
  const RewritePlan planned = plan(archive, request, stamper != nullptr);
  // Nothing removed or replaced: every member stays where it is, and the
  // copy of them starts now, beside the reading below.
  std::unique_ptr<AppendingRewrite> appending;
  if (planned.kept.size() == planned.members.size())
    appending = AppendingRewrite::start(archive, planned.files, request.comment,
                                        expectedSize(archive, planned.files, request.comment));
  std::optional<PendingMark> mark;
  if (stamper != nullptr) mark = prepareMark(archive, planned, appending.get(), *stamper);
  if (appending) {
    appending->finish(mark, request.keepDate);
    return;
  }
  rewriteThroughLibzip(archive, request, planned, mark);
}

}  // namespace qel::zip
