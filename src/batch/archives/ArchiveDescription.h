// What the unattended run reads from an archive itself, without unpacking
// anything to disk: whether it is a ZIP archive at all, and the description
// boards import from it (FILE_ID.DIZ, or DESC.SDI when there is none).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace qel {

// The largest description taken; a larger one is refused.
inline constexpr std::size_t kMaxDescription = 64 * 1024;

// Why the file is no ZIP archive that can be processed ("not a ZIP
// archive", "cannot be read: ..."); empty when it is one.
std::string zipProblem(const std::filesystem::path& archive);

struct Description {
  std::string member;                // FILE_ID.DIZ or DESC.SDI as the archive names it; empty when none
  std::optional<std::string> text;   // its bytes (CP437), when taken
  std::string problem;               // why a member that is there was not taken
};

// The archive's description: a member FILE_ID.DIZ at the top of the archive
// (any case), else DESC.SDI.
Description readDescription(const std::filesystem::path& archive);

// A description as UTF-8: CP437 converted, control bytes other than CR, LF
// and TAB dropped.
std::string descriptionUtf8(std::string_view cp437Text);

// Its first line that is not blank, blanks trimmed, at most columns
// characters (a shortened line ends in "..."), as UTF-8.
std::string descriptionFirstLine(std::string_view cp437Text, std::size_t columns);

}  // namespace qel
