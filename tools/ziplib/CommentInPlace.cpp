// The in-place comment change, from the archive's raw bytes.
#include "ziplib/CommentInPlace.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "toolkit/host/UniqueFd.h"
#include "ziplib/ArchiveDigest.h"
#include "ziplib/DirectoryDigest.h"
#include "ziplib/EndRecord.h"
#include "ziplib/Mark.h"
#include "ziplib/ShownName.h"
#include "ziplib/ToolError.h"
#include "ziplib/ZipBytes.h"

namespace qel::zip {
namespace {

// The public key of a mark (version 2 on) that was made for this directory
// (and, from version 5 on, this tail); nothing when the archive is anything
// else, damaged included: the rewrite then finds and names what is wrong.
std::optional<PublicKey> signer(const ArchiveFile& file, const std::string& label, std::optional<CentralDirectory>& parsed) {
  try {
    const auto size = static_cast<std::uint64_t>(file.status().st_size);
    const ByteReader reader(file.fd(), size, label);
    parsed = readCentralDirectory(reader, findEndRecord(file.fd(), size, label));
    const FoundMark mark = findMark(*parsed);
    if (!mark.present) return std::nullopt;
    const MarkReport report = readMark(mark.field);
    if (report.state != MarkState::Verified ||
        !markFitsDirectory(mark.field, signedDirectoryDigest(report.version, reader, *parsed)))
      return std::nullopt;
    return report.publicKey;
  } catch (const ToolError&) {
    return std::nullopt;
  }
}

}  // namespace

bool setCommentKeepingMark(const ArchiveFile& file, const std::string& comment, bool keepDate, Stamper& stamper,
                           std::optional<CentralDirectory>& parsed) {
  const std::string label = shownName(file.path().filename().string());
  const std::optional<PublicKey> found = signer(file, label, parsed);
  // The key is loaded only for a mark that holds: a damaged archive is refused
  // by the rewrite before any key is created.
  if (!found || *found != stamper.key().publicKey()) return false;
  // The members' contents are not read, so the mark is kept, not vouched for.
  UniqueFd fd(::open(file.path().c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat status {};
  if (!fd || ::fstat(fd.get(), &status) != 0) throw ToolError(label + ": cannot open: " + systemText(errno));
  if (status.st_dev != file.status().st_dev || status.st_ino != file.status().st_ino || status.st_size != file.status().st_size)
    throw ToolError(label + ": the archive was replaced while PKZIP worked; not changed");
  replaceComment(fd.get(), status, comment, keepDate, label, parsed->endRecord);
  return true;
}

}  // namespace qel::zip
