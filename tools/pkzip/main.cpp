// PKZIP for QEL: the command forms QEL uses, on real ZIP archives.
//   PKZIP -![k]a ARCHIVE FILE...  add or replace files, stamp the archive
//   PKZIP -![k]d ARCHIVE NAME...  delete members (a name may match nothing), stamp
//   PKZIP -![k]z ARCHIVE < TEXT   set the comment from standard input, stamp
//   PKZIP -![k]az ARCHIVE FILE... < TEXT, -![k]dz ARCHIVE NAME... < TEXT
//                                 add or delete and set the comment, in one
//                                 rewrite, and stamp
//   PKZIP -d ARCHIVE NAME...      delete members, no stamp
//   PKZIP -[k]w ARCHIVE           withdraw the mark: members and comment stay
// A member name that holds blanks may come as several words (see
// namesFromWords), as QEL passes member names straight from the listing.
//   PKZIP -vb ARCHIVE             brief verbose listing
//   PKZIP -!f                     show this board's key fingerprint and name
//   PKZIP -!f --page FILE         the same, and write the board's verifier page
// "k" keeps the archive's date. Nothing asks a question; any failure leaves
// the archive as it was, says why in one line and exits non-zero.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/dos/Cp437.h"
#include "toolkit/dos/DosText.h"
#include "pkzip/BoardPage.h"
#include "toolkit/host/UniqueFd.h"
#include "toolkit/host/WriteAll.h"
#include "zip/tool/ArgPaths.h"
#include "zip/archive/Archive.h"
#include "zip/update/CommentInPlace.h"
#include "zip/format/EndRecord.h"
#include "zip/archive/Listing.h"
#include "zip/archive/MemberNames.h"
#include "zip/mark/SigningKey.h"
#include "zip/stamp/Stamp.h"
#include "zip/tool/ToolError.h"
#include "zip/tool/ToolMain.h"
#include "zip/tool/ShownName.h"
#include "zip/update/Update.h"
#include "toolkit/host/VersionText.h"
#include "versions/ZipLibraries.h"

namespace {

using namespace qel::zip;

constexpr const char* kUsage =
    "usage: PKZIP -![k]a[z] ARCHIVE FILE... | -![k]d[z] ARCHIVE NAME... | -![k]z ARCHIVE < TEXT"
    " | -d ARCHIVE NAME... | -[k]w ARCHIVE | -vb ARCHIVE | -!f [--page FILE] | --help | --version";

// The help text, and the man page PKZIP(1), which is made from it.
constexpr const char* kHelp = R"(Usage: PKZIP -![k]a ARCHIVE FILE...
       PKZIP -![k]d ARCHIVE NAME...
       PKZIP -![k]z ARCHIVE < TEXT
       PKZIP -![k]az ARCHIVE FILE... < TEXT
       PKZIP -![k]dz ARCHIVE NAME... < TEXT
       PKZIP -d ARCHIVE NAME...
       PKZIP -[k]w ARCHIVE
       PKZIP -vb ARCHIVE
       PKZIP -!f [--page FILE]
       PKZIP --help | --version

PKZIP is the archiver that QEL ships. It works on ordinary ZIP archives,
which any ZIP tool reads, and stamps them with the board's authenticity
mark, signed with the board's key. Every change is written to a temporary
file that replaces the archive in one step: a failure leaves the archive as
it was, says why in one line and exits non-zero. Nothing asks a question.
ARCHIVE and FILE are host paths (a name that matches an existing file
exactly is that file) or DOS paths (through the drive map of QEL_DRIVES,
any case, aliases understood). A member NAME is its full name in any case; a name with blanks
may be given as it is listed, without quotes.

Commands:
  -!a      add or replace each FILE, under its DOS name, and stamp
  -!d      delete the members NAME (a name that matches nothing is no
           error) and stamp; -!d ARCHIVE QEL.PRO only restamps
  -!z      set the comment from standard input, up to its end or byte 26,
           and stamp; empty input (< /dev/null) clears it
  -!az, -!dz
           -!a or -!d and -!z in one rewrite: the same archive as the two
           commands one after the other, written to disk once
  -!ka, -!kd, -!kz, -!kaz, -!kdz
           the same, keeping the archive file's date
  -d       delete the members NAME, each of which must match; no stamp
  -w, -kw  withdraw the mark: the archive is rewritten without it, its
           members and comment untouched (-kw keeps its date)
  -vb      list the members (length, method, size, ratio, date, time, name)
  -!f      show the board name, the key's fingerprint and the key file,
           creating the key when there is none; with --page FILE, also
           write the board's own verifier page to FILE, to publish beside
           the fingerprint (it checks marks in a browser; see MARK.md)
  --help     show this text
  --version  show the version and the libraries in use

The signing key is QEL_SIGNING_KEY, else QELMARK.KEY in QEL's program
directory (QEL_HOME, else $XDG_CONFIG_HOME/qel or ~/.config/qel), made on
first use. It must be private (mode 0600), or readable by one group besides
(mode 0640) where the key's directory belongs to that group and neither is
open to others: one board under several accounts. A new key in such a
directory gets mode 0640. The board name is QEL_BOARD_NAME, else the first
line of QELBOARD.TXT in the program directory.

Exit status:
  0  done
  1  a failure: a damaged archive or member, a refused change
  2  a wrong command line
  4  the archive's mark is broken, or other ZIP readers would read the
     archive differently
)";

constexpr unsigned char kDosEndOfFile = 26;

// UTF-8 on a terminal, CP437 bytes (the DOS text QEL reads) anywhere else.
std::string forOutput(const std::string& cp437Text) {
  if (!::isatty(STDOUT_FILENO)) return cp437Text;
  std::string text;
  std::size_t start = 0;
  while (start < cp437Text.size()) {
    std::size_t end = cp437Text.find('\n', start);
    if (end == std::string::npos) end = cp437Text.size();
    text += qel::cp437::toUtf8(std::string_view(cp437Text).substr(start, end - start));
    if (end < cp437Text.size()) text += '\n';
    start = end + 1;
  }
  return text;
}

// The comment, byte for byte, up to the end of input or the DOS end-of-file
// byte. Input left after that byte stays unread where the input can seek.
std::string readComment() {
  if (::isatty(STDIN_FILENO))
    throw ToolError(
        "-z takes the comment from standard input: redirect it from a file (< FILE), or from NUL (< NUL in QEL's "
        "command lines, < /dev/null in a Linux shell) for no comment");
  std::string comment;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ToolError("cannot read the comment: " + systemText(errno));
    if (got == 0) break;
    const std::string_view chunk(buffer, static_cast<std::size_t>(got));
    const std::size_t end = chunk.find(static_cast<char>(kDosEndOfFile));
    comment.append(chunk.substr(0, end));
    if (comment.size() > kMaxComment)
      throw ToolError("comment too long: more than " + std::to_string(kMaxComment) + " bytes; not changed");
    if (end != std::string_view::npos) {
      ::lseek(STDIN_FILENO, -static_cast<off_t>(chunk.size() - end - 1), SEEK_CUR);
      break;
    }
  }
  return comment;
}

struct StampOption {
  bool keepDate = false;
  char action = 0;       // 'A', 'D', 'Z' or 'F'
  bool comment = false;  // A or D that also sets the comment (-!az, -!dz)
};

// -![K]A[Z], -![K]D[Z], -![K]Z, -!F (upper-cased).
bool parseStampOption(const std::string& option, StampOption& parsed) {
  if (option.size() < 3 || option.compare(0, 2, "-!") != 0) return false;
  std::string_view rest = std::string_view(option).substr(2);
  if (rest.size() >= 2 && rest[0] == 'K') {
    parsed.keepDate = true;
    rest.remove_prefix(1);
  }
  if (rest.empty() || std::string_view("ADZF").find(rest[0]) == std::string_view::npos) return false;
  parsed.action = rest[0];
  rest.remove_prefix(1);
  if (rest == "Z" && (parsed.action == 'A' || parsed.action == 'D')) {
    parsed.comment = true;
    rest.remove_prefix(1);
  }
  if (!rest.empty()) return false;
  return !(parsed.action == 'F' && parsed.keepDate);
}

// The report of a change already made: a failure to write it cannot undo the
// change, so it is a warning and the exit status stays 0.
int reportDone(const std::string& text) {
  try {
    writeOut(text);
  } catch (const ToolError& error) {
    std::cerr << "PKZIP: warning: the archive was changed, but " << error.what() << '\n';
  }
  return 0;
}

// A refused change names the archive and says that it was not changed (every
// change is committed in one step, after everything that can refuse it), so
// that a message about a member is never read as one about a changed archive.
template <class Change>
int refusedNamingTheArchive(const std::string& label, Change change) {
  try {
    return change();
  } catch (const ToolError& error) {
    std::string reason = error.what();
    if (reason.rfind(label + ":", 0) != 0) reason = label + ": " + reason;
    if (reason.find("not changed") == std::string::npos) reason += "; not changed";
    throw ToolError(reason, error.status());
  }
}

// Who stamped, as the report names the signer. Asked only once the change is
// made: a refused command creates no key.
std::string fingerprintLine(Stamper& stamper) {
  return qel::cp437::toUtf8(stamper.boardName()) + " (" + fingerprintOf(stamper.key().publicKey()) + ")";
}

// With a page file, also writes the verifier page with this board built in,
// for the sysop to publish beside the fingerprint.
int showFingerprint(const std::optional<std::filesystem::path>& page) {
  const KeySettings settings = KeySettings::fromEnvironment();
  const SigningKey key = SigningKey::loadOrCreate(settings.keyFile, std::cerr);
  settings.warnWithoutBoardName(std::cerr);
  std::string text = "Board:       " + qel::cp437::toUtf8(settings.boardName) + "\n" +
                     "Fingerprint: " + fingerprintOf(key.publicKey()) + "\n" + "Key file:    " + settings.keyFile.string() + "\n";
  if (page) {
    qel::UniqueFd fd(::open(page->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644));
    if (!fd || !qel::host::writeAll(fd.get(), boardPage(key.publicKey(), settings.boardName)) || ::close(fd.release()) != 0)
      throw ToolError("cannot write the page " + page->string() + ": " + systemText(errno));
    text += "Page:        " + page->string() + " (publish it beside the fingerprint)\n";
  }
  writeOut(text);
  return 0;
}

// The comment form: in place when the mark still holds (see CommentInPlace.h),
// which never opens the archive through libzip; otherwise a stamped rewrite.
int setComment(const StampOption& option, const std::filesystem::path& path, const std::string& shownPath) {
  auto file = std::make_unique<ArchiveFile>(path, true);
  const std::string label = shownName(file->path().filename().string());
  std::optional<Stamper> stamper;
  auto signer = [&] { return fingerprintLine(*stamper); };
  std::string comment;
  std::optional<CentralDirectory> parsed;
  const bool kept = refusedNamingTheArchive(label, [&] {
    comment = readComment();
    checkComment(comment);
    stamper.emplace(KeySettings::fromEnvironment(), std::cerr);
    return setCommentKeepingMark(*file, comment, option.keepDate, *stamper, parsed) ? 1 : 0;
  });
  if (kept) return reportDone(shownPath + ": done; comment set, the mark of " + signer() + " kept unchecked (PKUNZIP -t checks it)\n");
  Archive archive = Archive::open(std::move(file), true, parsed ? &*parsed : nullptr);
  return refusedNamingTheArchive(archive.label(), [&] {
    UpdateRequest request;
    request.keepDate = option.keepDate;
    request.comment = comment;
    updateArchive(archive, request, &*stamper);
    return reportDone(shownPath + ": done; stamped by " + signer() + "\n");
  });
}

// Adds or deletes, and with -!az or -!dz also sets the comment: one rewrite
// that makes the archive the two commands would make one after the other.
int stamp(const StampOption& option, const std::vector<std::string>& args, const ArgPaths& paths) {
  if (args.size() < 2 || (option.action != 'Z' && args.size() < 3) || (option.action == 'Z' && args.size() != 2))
    throw ToolError(kUsage, kExitUsage);
  if (option.action == 'Z') return setComment(option, paths.existing(args[1]), args[1]);
  Archive archive = Archive::open(paths.existing(args[1]), true);
  return refusedNamingTheArchive(archive.label(), [&] {
    UpdateRequest request;
    request.keepDate = option.keepDate;
    if (option.comment) request.comment = readComment();
    if (option.action == 'A') {
      for (std::size_t i = 2; i < args.size(); ++i) {
        const std::filesystem::path file = paths.existing(args[i]);
        request.add.push_back(FileToAdd{file, paths.memberNameOf(file)});
      }
    } else {
      request.remove = namesFromWords({args.begin() + 2, args.end()}, archive.members());
    }
    Stamper stamper(KeySettings::fromEnvironment(), std::cerr);
    updateArchive(archive, request, &stamper);
    return reportDone(args[1] + ": done; stamped by " + fingerprintLine(stamper) + "\n");
  });
}

// Takes the mark off an archive that must no longer be vouched for (QEL does
// this to an archive its scan found infected): the archive is rewritten with
// every member byte and the comment as they are, only the mark field gone.
// An archive without a mark is left alone.
int withdrawMark(const std::vector<std::string>& args, const ArgPaths& paths, bool keepDate) {
  if (args.size() != 2) throw ToolError(kUsage, kExitUsage);
  Archive archive = Archive::open(paths.existing(args[1]), true);
  return refusedNamingTheArchive(archive.label(), [&] {
    if (!findMark(archive).present && !archive.localMarks()) return reportDone(args[1] + ": no mark; not changed\n");
    UpdateRequest request;
    request.keepDate = keepDate;
    updateArchive(archive, request, nullptr);
    return reportDone(args[1] + ": done; mark withdrawn\n");
  });
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) throw ToolError(kUsage, kExitUsage);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
    writeOut(args[0] == "--help" ? std::string(kHelp) : qel::host::versionLine("PKZIP") + zipLibraries());
    return 0;
  }
  const std::string option = qel::dos::upper(args[0]);
  const ArgPaths paths = ArgPaths::fromEnvironment();
  if (option == "-VB") {
    if (args.size() != 2) throw ToolError(kUsage, kExitUsage);
    const Archive archive = Archive::open(paths.existing(args[1]), false);
    writeOut(forOutput(formatListing(args[1], archive.members())));
    return 0;
  }
  if (option == "-D") {
    if (args.size() < 3) throw ToolError(kUsage, kExitUsage);
    Archive archive = Archive::open(paths.existing(args[1]), true);
    return refusedNamingTheArchive(archive.label(), [&] {
      UpdateRequest request;
      request.remove = namesFromWords({args.begin() + 2, args.end()}, archive.members());
      request.everyNameMustMatch = true;
      updateArchive(archive, request, nullptr);
      return reportDone(args[1] + ": done\n");
    });
  }
  if (option == "-W" || option == "-KW") return withdrawMark(args, paths, option == "-KW");
  StampOption stampOption;
  if (!parseStampOption(option, stampOption)) throw ToolError(kUsage, kExitUsage);
  if (stampOption.action == 'F') {
    if (args.size() == 3 && qel::dos::upper(args[1]) == "--PAGE") return showFingerprint(paths.fresh(args[2]));
    if (args.size() != 1) throw ToolError(kUsage, kExitUsage);
    return showFingerprint(std::nullopt);
  }
  return stamp(stampOption, args, paths);
}

}  // namespace

int main(int argc, char** argv) { return toolMain("PKZIP", argc, argv, run); }
