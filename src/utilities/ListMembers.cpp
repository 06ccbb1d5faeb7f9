// Listing an archive's members through PKZIP.
#include "utilities/ListMembers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "processing/steps/ProgramStep.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/dos/DosText.h"
#include "toolkit/dos/Cp437.h"
#include "toolkit/shell/CommandLine.h"

namespace qel {
namespace {

constexpr std::string_view kListingFile = "QELZIP.LIS";
constexpr std::string_view kSeparator = " ------";
constexpr char kFolderMark = '\x04';

// Columns of a member line (0-based offset, width) and of a record.
struct Field {
  std::size_t offset, width;
};
constexpr Field kLength{0, 7}, kDate{30, 8}, kTime{40, 5};
constexpr std::size_t kNameOffset = 47;
constexpr std::size_t kRecordBase = 0, kRecordLength = 14, kRecordDate = 23, kRecordTime = 33, kRecordFolder = 38,
                      kRecordName = 39;
constexpr std::size_t kBaseNameWidth = 12;

std::string_view field(std::string_view line, Field f) {
  return f.offset < line.size() ? line.substr(f.offset, f.width) : std::string_view();
}

void place(std::string& record, std::size_t at, std::string_view text) { record.replace(at, text.size(), text); }

std::optional<std::string> readListing(const DosFs& fs) {
  std::filesystem::path host;
  if (fs.drives().resolveExisting(kListingFile, host) != 0) return std::nullopt;
  std::ifstream in(host, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether a program wrote any words at all, rather than blanks or nothing.
bool saidSomething(std::string_view output) { return output.find_first_not_of(" \t\r\n") != std::string_view::npos; }

void removeListing(const DosFs& fs) {
  std::filesystem::path host;
  std::error_code ignored;
  if (fs.drives().resolveExisting(kListingFile, host) == 0) std::filesystem::remove(host, ignored);
}

}  // namespace

std::string memberRecord(std::string_view line) {
  const std::string_view fullName = line.size() > kNameOffset ? line.substr(kNameOffset) : std::string_view();
  // A folder's own entry ("DOCS/", "SRC/UTIL/") is named by its folder: the
  // part before its closing "/", after the "/" before that.
  std::string_view named = fullName;
  if (named.size() > 1 && named.back() == '/') named.remove_suffix(1);
  const std::size_t slash = named.rfind('/');
  const std::string_view baseName = slash == std::string_view::npos ? named : named.substr(slash + 1);
  std::string_view length = field(line, kLength);
  length.remove_prefix(std::min(length.find_first_not_of(' '), length.size()));

  std::string record(kRecordName + fullName.size(), ' ');
  place(record, kRecordBase, baseName.substr(0, kBaseNameWidth));
  place(record, kRecordLength, length);
  place(record, kRecordDate, field(line, kDate));
  place(record, kRecordTime, field(line, kTime));
  if (fullName.find('/') != std::string_view::npos) record[kRecordFolder] = kFolderMark;
  place(record, kRecordName, fullName);
  return record;
}

MemberListing parseMemberListing(std::string_view listing) {
  MemberListing result;
  const std::vector<std::string_view> lines = dos::textLines(listing);
  const auto separator = std::find_if(lines.begin(), lines.end(),
                                      [](std::string_view line) { return line.substr(0, 7) == kSeparator; });
  if (separator == lines.end()) {
    result.problem = "the listing has no member lines";
    return result;
  }
  const auto after = static_cast<std::size_t>(lines.end() - separator - 1);
  const std::size_t members = std::min<std::size_t>(after < 2 ? 0 : after - 2, kMaxMembers);
  if (members == 0) {
    result.problem = "the archive holds no members";
    return result;
  }
  for (std::size_t i = 1; i <= members; ++i) {
    const std::string_view line = *(separator + static_cast<std::ptrdiff_t>(i));
    result.records.push_back(memberRecord(line));
    result.names.emplace_back(line.size() > kNameOffset ? line.substr(kNameOffset) : std::string_view());
  }
  return result;
}

MemberListing LISTMEMBERS(App& app, std::string_view archivePath) {
  // Not logged: what goes wrong here is shown in the frame at once. PKZIP's
  // messages come back through the shell and never reach the screen.
  RunLog unlogged;
  const StepResult run = runProgramStep(app.shell, unlogged,
                                        "PKZIP -vb " + commandWord(archivePath) + " > " + std::string(kListingFile));
  const std::optional<std::string> listing = readListing(app.fs);
  removeListing(app.fs);
  MemberListing result = listing ? parseMemberListing(*listing) : MemberListing{};
  if (!listing) result.problem = "the listing file could not be read";
  // PKZIP's own words say best why it listed nothing; they are UTF-8, the
  // frame is CP437.
  if (!result.problem.empty() && !run.succeeded() && saidSomething(run.output)) {
    result.problem = cp437::fromUtf8(run.reason());
  }
  return result;
}

}  // namespace qel
