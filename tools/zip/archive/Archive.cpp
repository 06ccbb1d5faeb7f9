// Opening archives through ArchiveFile, listing members, checked reading and
// the atomic commit.
#include "zip/archive/Archive.h"

#include <zlib.h>

#include <optional>

#include "toolkit/dos/Cp437.h"
#include "zip/archive/DirectoryMembers.h"
#include "zip/format/LocalHeaders.h"
#include "zip/tool/ToolError.h"

namespace qel::zip {
namespace {

std::string openFailure(const std::string& name, zip_error_t& error, const ArchiveFile& file) {
  switch (zip_error_code_zip(&error)) {
    case ZIP_ER_NOZIP:
      return name + ": not a ZIP archive";
    case ZIP_ER_INCONS:
      return name + ": damaged ZIP archive (its directory does not match its contents)";
    case ZIP_ER_MEMORY:
      return name + ": out of memory";
    default:
      if (!file.failure().empty()) return file.failure();
      return name + ": cannot open: " + zip_error_strerror(&error);
  }
}

std::string readFailure(const Member& member, int zipError, const char* detail) {
  switch (zipError) {
    case ZIP_ER_CRC:
      return member.shownName + ": CRC error, the member is damaged";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return member.shownName + ": member is encrypted";
    case ZIP_ER_COMPNOTSUPP:
      return member.shownName + ": compression method not supported";
    default:
      return member.shownName + ": cannot read the member: " + detail;
  }
}

}  // namespace

Archive Archive::open(const std::filesystem::path& path, bool forUpdate) {
  return open(std::make_unique<ArchiveFile>(path, forUpdate), forUpdate);
}

Archive Archive::open(std::unique_ptr<ArchiveFile> file, bool forUpdate, const CentralDirectory* known) {
  const std::string label = shownName(file->path().filename().string());
  // An archive that other readers would read differently is refused as such
  // before libzip reads it, whatever libzip would make of it. Other damage
  // is told after libzip's own verdict, which names it better ("not a ZIP").
  std::optional<HeaderSummary> headers;
  std::optional<ToolError> damage;
  try {
    headers = checkLocalHeaders(file->fd(), static_cast<std::uint64_t>(file->status().st_size), label, known);
  } catch (const ToolError& error) {
    if (error.status() == kExitMarkBroken) throw;
    damage = error;
  }
  if (headers) {
    // A rewrite writes every local header anew and is checked before it is
    // signed, so an update may take an archive whose only fault lies there.
    if (!headers->ambiguity.empty() && !(forUpdate && headers->repairable))
      throw misleadingArchive(label, headers->ambiguity);
    for (const NameClaim& claim : headers->unicodeNames) {
      if (claim.unicodeName != claim.rawName && claim.unicodeName != cp437::toUtf8(claim.rawName))
        throw misleadingArchive(label, "member " + shownName(claim.rawName) + " carries another name for other ZIP readers");
    }
  }

  Archive archive(std::move(file), forUpdate);
  // A change that keeps every member where it is never needs libzip; an
  // archive that libzip would read alike is read without it (libzip is
  // opened only if the change turns out to need it).
  std::optional<std::vector<Member>> own;
  if (headers && forUpdate)
    own = membersWithoutLibzip(*headers, archive.file().fd(), static_cast<std::uint64_t>(archive.file().status().st_size));
  if (headers) archive.entries_ = headers->entries;  // else damage is told once libzip has had its say
  if (own) {
    archive.directoryMembers_ = std::move(*own);
  } else {
    archive.openLibzip();
    if (damage) throw *damage;
  }
  archive.data_ = std::move(headers->data);
  archive.directory_ = std::move(headers->directory);
  archive.localMarks_ = headers->localMarks;
  archive.membersOnly_ = headers->membersOnly;
  archive.plain_ = headers->ambiguity.empty();
  archive.misTyped_ = std::move(headers->misTyped);
  return archive;
}

void Archive::openLibzip() const {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = file_->makeSource(&error);
  zip_t* zip = nullptr;
  if (source != nullptr) {
    // Consistency is checked by the tools, not by libzip: see LocalHeaders.h.
    zip = zip_open_from_source(source, forUpdate_ ? 0 : ZIP_RDONLY, &error);
    if (zip == nullptr) zip_source_free(source);
  }
  if (zip == nullptr) {
    std::string reason = openFailure(label(), error, *file_);
    zip_error_fini(&error);
    throw ToolError(reason);
  }
  zip_error_fini(&error);
  zip_.reset(zip);
  if (entries_ && static_cast<std::uint64_t>(zip_get_num_entries(zip, 0)) != *entries_)
    throw misleadingArchive(label(), "libzip and other ZIP readers find different directories in it");
}

zip_t* Archive::zip() const {
  if (!zip_) openLibzip();
  return zip_.get();
}

std::vector<Member> Archive::members() const {
  if (!zip_) return directoryMembers_;
  std::vector<Member> result;
  const zip_int64_t count = zip_get_num_entries(zip(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    if (zip_stat_index(zip(), index, ZIP_FL_ENC_RAW, &stat) != 0) continue;  // deleted
    Member member;
    member.index = index;
    member.rawName = stat.name != nullptr ? stat.name : "";
    const char* guessed = zip_get_name(zip(), index, ZIP_FL_ENC_GUESS);
    member.utf8Name = guessed != nullptr ? guessed : member.rawName;
    // A name libzip had to convert was CP437 already; otherwise it is UTF-8.
    member.dosName = member.utf8Name == member.rawName ? cp437::fromUtf8(member.rawName) : member.rawName;
    member.shownName = shownName(member.utf8Name);
    member.size = stat.size;
    member.compressedSize = stat.comp_size;
    member.crc = stat.crc;
    member.method = stat.comp_method;
    member.modified = stat.mtime;
    member.encrypted = stat.encryption_method != ZIP_EM_NONE;
    result.push_back(std::move(member));
  }
  return result;
}

std::string Archive::comment() const {
  int length = 0;
  const char* text = zip_get_archive_comment(zip(), &length, ZIP_FL_ENC_RAW);
  return text != nullptr ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

void Archive::read(const Member& member, const std::function<bool(std::string_view)>& sink, const StoredSink* stored) const {
  if (member.encrypted) throw ToolError(member.shownName + ": member is encrypted");
  // Other methods, and members changed since, go through libzip.
  if (readDirectly(member, buffers_, sink, stored)) return;
  if (stored != nullptr) {
    const DataSpan* span = spanOf(member);
    if (span == nullptr) throw ToolError(member.shownName + ": cannot read the member: it has changed since the archive was opened");
    readStoredData(file_->fd(), *span, member.shownName, buffers_.in, *stored);
  }
  zip_file_t* handle = zip_fopen_index(zip(), member.index, 0);
  if (handle == nullptr) {
    zip_error_t* error = zip_get_error(zip());
    throw ToolError(readFailure(member, zip_error_code_zip(error), zip_error_strerror(error)));
  }
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(handle, &zip_fclose);
  std::vector<char> buffer(1 << 16);
  std::uint64_t total = 0;
  uLong crc = crc32_z(0L, Z_NULL, 0);
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
    if (got < 0) {
      zip_error_t* error = zip_file_get_error(file.get());
      throw ToolError(readFailure(member, zip_error_code_zip(error), zip_error_strerror(error)));
    }
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    // Never trust more data than the directory declares (a bomb's favourite lie).
    if (total > member.size) throw ToolError(member.shownName + ": member is longer than its directory says");
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<z_size_t>(got));
    if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return;
  }
  if (total != member.size) throw ToolError(member.shownName + ": member is shorter than its directory says");
  if (crc != member.crc) throw ToolError(member.shownName + ": CRC error, the member is damaged");
}

const DataSpan* Archive::spanOf(const Member& member) const {
  // A member as it was opened: its data lies where its local header was
  // checked to put it, and its directory entry still states its sizes.
  if (member.index >= data_.size() || data_[member.index].length != member.compressedSize) return nullptr;
  return &data_[member.index];
}

bool Archive::readDirectly(const Member& member, ReadBuffers& buffers, const std::function<bool(std::string_view)>& sink,
                           const StoredSink* stored, const InPlaceBytes* inPlace) const {
  const DataSpan* span = spanOf(member);
  if (member.encrypted || span == nullptr || !readableDirectly(member.method)) return false;
  readMemberData(file_->fd(), *span, ExpectedData{member.shownName, member.method, member.size, member.crc}, buffers,
                 sink, stored, inPlace);
  return true;
}

void Archive::commit(CommitOptions options) {
  file_->setCommitOptions(std::move(options));
  if (zip_close(zip_.get()) != 0) {
    zip_error_t* error = zip_get_error(zip_.get());
    std::string reason = !file_->failure().empty() ? file_->failure()
                                                   : label() + ": cannot write the archive: " + zip_error_strerror(error);
    throw ToolError(reason);
  }
  (void)zip_.release();  // zip_close freed it
}

}  // namespace qel::zip
