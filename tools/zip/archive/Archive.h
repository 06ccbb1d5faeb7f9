// An open archive: its members as the tools see them, their contents with
// every CRC checked, and the rewrite that replaces the archive atomically.
#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zip/archive/ArchiveFile.h"
#include "zip/archive/Member.h"
#include "zip/format/LocalHeaders.h"
#include "zip/format/MemberData.h"
#include "zip/tool/ShownName.h"
#include "zip/format/ZipBytes.h"

namespace qel::zip {

class Archive {
 public:
  // Throws ToolError with a one-line reason (missing, not a ZIP, read-only...).
  static Archive open(const std::filesystem::path& path, bool forUpdate);
  // The same on a file already opened (and, for an update, locked), whose
  // directory the caller may already have read (it is then not read again).
  static Archive open(std::unique_ptr<ArchiveFile> file, bool forUpdate, const CentralDirectory* known = nullptr);

  Archive(Archive&&) noexcept = default;
  Archive& operator=(Archive&&) noexcept = default;
  ~Archive() = default;

  // libzip's view of the archive, opened on first use where the archive was
  // read without it (see DirectoryMembers.h). Throws ToolError.
  zip_t* zip() const;
  ArchiveFile& file() const { return *file_; }
  std::string label() const { return shownName(file_->path().filename().string()); }

  std::vector<Member> members() const;
  // The central directory and end record as the file was opened, read once.
  const CentralDirectory& directory() const { return directory_; }
  std::string comment() const;  // raw bytes

  // Streams the member's contents to sink, which returns false to stop early.
  // A member read to its end has had its length and CRC checked. With
  // stored, the member's stored data (as it lies in the file) goes there
  // too; only a member not changed since the archive was opened has any.
  void read(const Member& member, const std::function<bool(std::string_view)>& sink,
            const StoredSink* stored = nullptr) const;

  // The same, for a member that can be read straight from the file (stored
  // or deflated, not changed since the archive was opened), with the
  // caller's buffers: safe to call from several threads at once. Returns
  // false, reading nothing, for any other member. With inPlace, the data is
  // taken from there (the same bytes at the same offsets in another file).
  bool readDirectly(const Member& member, ReadBuffers& buffers, const std::function<bool(std::string_view)>& sink,
                    const StoredSink* stored = nullptr, const InPlaceBytes* inPlace = nullptr) const;

  // Where the member's data lies in the file, as the archive was opened;
  // null once the member has changed.
  const DataSpan* spanOf(const Member& member) const;

  // Writes the changes made through zip() and replaces the archive.
  void commit(CommitOptions options);

  // Whether a member's local header carries a mark field (marks belong in
  // the directory; only a rewrite of every local header drops such a field).
  bool localMarks() const { return localMarks_; }
  // Whether the file holds nothing but members in front of its directory
  // (see LocalHeaders.h): only then may those bytes be kept as they are.
  bool membersOnly() const { return membersOnly_; }
  // Whether every reader reads the archive alike, as far as its headers show
  // (see LocalHeaders.h). Only an archive opened for update may be other:
  // its rewrite must then write every local header anew.
  bool plain() const { return plain_; }
  // Members whose attributes make them another kind than their names say,
  // for some readers: a rewrite sets them right (see LocalHeaders.h).
  const std::vector<AttributesFix>& misTyped() const { return misTyped_; }

 private:
  struct ZipDiscard {
    void operator()(zip_t* zip) const { zip_discard(zip); }
  };
  Archive(std::unique_ptr<ArchiveFile> file, bool forUpdate) : file_(std::move(file)), forUpdate_(forUpdate) {}
  void openLibzip() const;

  // Declared in this order so that libzip lets go of the file first.
  std::unique_ptr<ArchiveFile> file_;
  bool forUpdate_ = false;
  mutable std::unique_ptr<zip_t, ZipDiscard> zip_;
  std::optional<std::uint64_t> entries_;  // as the tools' own reading counts them
  // The members as read without libzip, while libzip is not open.
  std::vector<Member> directoryMembers_;
  // Where each member's data lies, as the local headers were checked to say;
  // indexed like libzip's entries as the archive was opened.
  std::vector<DataSpan> data_;
  CentralDirectory directory_;
  bool localMarks_ = false;
  bool membersOnly_ = false;
  bool plain_ = false;
  std::vector<AttributesFix> misTyped_;

  mutable ReadBuffers buffers_;  // reused by every read of a member
};

}  // namespace qel::zip
