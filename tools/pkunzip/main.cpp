// PKUNZIP for QEL: the command forms QEL uses, plus a test of the archive.
//   PKUNZIP -dq ARCHIVE DIR     unpack quietly into DIR, folders included
//   PKUNZIP -cm ARCHIVE MEMBER  show a member's text (paged on a terminal)
//   PKUNZIP -t ARCHIVE          test every member and the authenticity mark
// Exit status: 0 success, 1 failure, 2 usage, 3 no mark (-t), 4 broken mark.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "toolkit/dos/Cp437.h"
#include "toolkit/dos/DosText.h"
#include "toolkit/host/UniqueFd.h"
#include "zip/tool/ArgPaths.h"
#include "zip/archive/Archive.h"
#include "zip/archive/MemberNames.h"
#include "zip/tool/Pager.h"
#include "zip/tool/ShownName.h"
#include "zip/stamp/Stamp.h"
#include "zip/tool/ToolError.h"
#include "zip/tool/ToolMain.h"
#include "zip/unpack/Unpack.h"
#include "toolkit/host/VersionText.h"
#include "versions/ZipLibraries.h"

namespace {

using namespace qel::zip;

constexpr const char* kUsage = "usage: PKUNZIP -dq ARCHIVE DIR | -cm ARCHIVE MEMBER | -t ARCHIVE | --help | --version";

// The help text, and the man page PKUNZIP(1), which is made from it.
constexpr const char* kHelp = R"(Usage: PKUNZIP -dq ARCHIVE DIR
       PKUNZIP -cm ARCHIVE MEMBER
       PKUNZIP -t ARCHIVE
       PKUNZIP --help | --version

PKUNZIP is the extractor that QEL ships. It reads ordinary ZIP archives
(ZIP64 and streamed ones too) and checks the authenticity mark that PKZIP
stamps. ARCHIVE and DIR are host paths (a name that matches an existing
file exactly is that file) or DOS paths (through the drive map of
QEL_DRIVES, any case, aliases understood); a MEMBER is its full name in any case, and a name with
blanks may be given as it is listed, without quotes.

Commands:
  -dq      unpack every member quietly into DIR, creating DIR and the
           folders. Nothing is ever written outside DIR: names that would
           leave it refuse the whole archive, links are never followed and
           come out as plain files, and archive bombs are refused before
           the first byte (more than 10,000 members, 2 GiB in all, or
           200 : 1 for members over 1 MiB). Every CRC is checked. A broken
           mark is reported with exit status 4; the files are still
           unpacked.
  -cm      show a member's text: straight through when standard output is
           not a terminal, else in CP437 a screenful at a time (any key
           goes on; Escape, Q or Ctrl-C stops)
  -t       test every member, then the mark: "Authentic files Verified!"
           with the board name, fingerprint and date of the signer, or why
           the mark is missing or broken
  --help     show this text
  --version  show the version and the libraries in use

Exit status:
  0  done
  1  a failure: a damaged member, a refused archive
  2  a wrong command line
  3  the archive has no authenticity mark (-t)
  4  the mark is broken, or other ZIP readers would read the archive
     differently
)";

std::string boardOf(const MarkReport& report) {
  // Any board can sign: its name is shown as filtered as a member name.
  return report.boardName.empty() ? std::string("(no board name)") : shownName(qel::cp437::toUtf8(report.boardName));
}

std::string signedDate(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  struct tm local {};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// Whether a regular file begins with a ZIP local header.
bool beginsLikeZip(const std::filesystem::path& host) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(host, error)) return false;  // a FIFO would block the open
  char start[4] = {};
  std::ifstream in(host, std::ios::binary);
  return in.read(start, sizeof start) && std::string_view(start, sizeof start) == "PK\x03\x04";
}

// A file that begins like a ZIP archive but whose directory cannot be found
// is damaged, most often cut short (an upload that broke off, a full disk):
// that says more than "not a ZIP".
Archive openArchive(const ArgPaths& paths, const std::string& argument) {
  const std::filesystem::path host = paths.existing(argument);
  try {
    return Archive::open(host, false);
  } catch (const ToolError& error) {
    const std::string message = error.what();
    constexpr std::string_view kNotZip = ": not a ZIP archive";
    if (!message.ends_with(kNotZip) || !beginsLikeZip(host)) throw;
    throw ToolError(message.substr(0, message.size() - kNotZip.size()) +
                    ": damaged ZIP archive: its directory cannot be found (cut short?)");
  }
}

int unpack(const std::vector<std::string>& args, const ArgPaths& paths) {
  if (args.size() != 3) throw ToolError(kUsage, kExitUsage);
  const Archive archive = openArchive(paths, args[1]);
  const FoundMark mark = findMark(archive);
  const std::vector<MemberFacts> facts = unpackAll(archive, paths.fresh(args[2]), hashVersionOf(mark.field));
  const MarkReport report = judgeMark(archive, mark, facts);
  if (report.state == MarkState::Broken) {
    std::cerr << "PKUNZIP: " << archive.label() << ": authenticity mark is BROKEN: " << report.reason << '\n';
    return kExitMarkBroken;
  }
  return 0;
}

// An archive that cannot be read whole is damaged; when it holds a mark, the
// mark no longer stands for it either.
Archive openForTest(const ArgPaths& paths, const std::string& argument) {
  const std::filesystem::path path = paths.existing(argument);
  try {
    return openArchive(paths, argument);
  } catch (const ToolError& error) {
    if (error.status() == kExitMarkBroken) throw;
    const qel::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !tailHoldsMark(fd.get(), static_cast<std::uint64_t>(status.st_size)))
      throw;
    throw ToolError(std::string(error.what()) + "; its authenticity mark is BROKEN", kExitMarkBroken);
  }
}

int test(const std::vector<std::string>& args, const ArgPaths& paths) {
  if (args.size() != 2) throw ToolError(kUsage, kExitUsage);
  const Archive archive = openForTest(paths, args[1]);
  std::string text = "Testing " + archive.label() + "\n";
  // The mark is found first: its version says how the contents are hashed.
  const FoundMark mark = findMark(archive);
  const int hashVersion = hashVersionOf(mark.field);
  std::vector<MemberFacts> facts;
  int damaged = 0, encrypted = 0;
  for (const Member& member : archive.members()) {
    try {
      facts.push_back(factsOf(archive, member, hashVersion));
      text += "  " + member.shownName + "  OK\n";
    } catch (const ToolError& error) {
      if (error.status() == kExitMarkBroken) throw;  // read differently elsewhere: refused whole
      text += "  " + std::string(error.what()) + "\n";
      ++(member.encrypted ? encrypted : damaged);
    }
  }
  writeOut(text);
  if (damaged > 0 || encrypted > 0) {
    // An encrypted member cannot be tested without its password: it is not
    // damaged, and is not counted so.
    std::string verdict;
    if (damaged > 0) verdict = std::to_string(damaged) + " damaged member(s)";
    if (encrypted > 0)
      verdict += (verdict.empty() ? "" : ", ") + std::to_string(encrypted) + " encrypted member(s) not tested";
    writeOut(verdict + "; authenticity not checked\n");
    return kExitFailure;
  }
  const MarkReport report = judgeMark(archive, mark, facts);
  switch (report.state) {
    case MarkState::Verified:
      writeOut("Authentic files Verified!  Board: " + boardOf(report) + "  Fingerprint: " + report.fingerprint +
               "  Signed: " + signedDate(report.signedAt) + "\n");
      return 0;
    case MarkState::Missing:
      writeOut("No authenticity mark: the files are not verified\n");
      return kExitMarkMissing;
    case MarkState::Broken:
      writeOut("Authenticity mark BROKEN: " + report.reason +
               (report.fingerprint.empty() ? std::string()
                                           : "  (signed by " + boardOf(report) + ", fingerprint " + report.fingerprint + ")") +
               "\n");
      return kExitMarkBroken;
  }
  return kExitFailure;
}

// The member name is the rest of the line: a name with blanks comes as
// several words.
int show(const std::vector<std::string>& args, const ArgPaths& paths) {
  if (args.size() < 3) throw ToolError(kUsage, kExitUsage);
  const Archive archive = openArchive(paths, args[1]);
  const std::vector<Member> members = archive.members();
  const std::vector<std::string> names = namesFromWords({args.begin() + 2, args.end()}, members);
  const Member* found = nullptr;
  for (const Member& member : members) {
    if (names.size() == 1 && namesMember(names.front(), member)) {
      found = &member;
      break;
    }
  }
  if (found == nullptr) {
    std::string wanted = args[2];
    for (std::size_t i = 3; i < args.size(); ++i) wanted += " " + args[i];
    throw ToolError(wanted + ": no such member in " + archive.label());
  }
  if (!::isatty(STDOUT_FILENO)) {
    archive.read(*found, [](std::string_view bytes) {
      writeOut(bytes);
      return true;
    });
    return 0;
  }
  Pager pager(STDOUT_FILENO);
  archive.read(*found, [&](std::string_view bytes) { return pager.feed(bytes); });
  pager.finish();
  return 0;
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) throw ToolError(kUsage, kExitUsage);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
    writeOut(args[0] == "--help" ? std::string(kHelp) : qel::host::versionLine("PKUNZIP") + zipLibraries());
    return 0;
  }
  const std::string option = qel::dos::upper(args[0]);
  const ArgPaths paths = ArgPaths::fromEnvironment();
  if (option == "-DQ") return unpack(args, paths);
  if (option == "-CM") return show(args, paths);
  if (option == "-T") return test(args, paths);
  throw ToolError(kUsage, kExitUsage);
}

}  // namespace

int main(int argc, char** argv) { return toolMain("PKUNZIP", argc, argv, run); }
