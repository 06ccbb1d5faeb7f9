// Reading an archive's directory and its description with libzip.
#include "batch/archives/ArchiveDescription.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "toolkit/host/UniqueFd.h"
#include "toolkit/dos/Cp437.h"
#include "toolkit/dos/DosText.h"

namespace qel {
namespace {

// zip_discard closes without writing anything back. Every archive here is opened with ZIP_RDONLY.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

constexpr const char* kDescriptionNames[] = {"FILE_ID.DIZ", "DESC.SDI"};

// error is zeroed first, so it reads 0 whenever the open succeeds.
ZipHandle openZip(const std::filesystem::path& archive, int& error) {
  error = 0;
  return ZipHandle(zip_open(archive.c_str(), ZIP_RDONLY, &error));
}

// CR, LF and TAB are not counted as control bytes, because the callers below treat them
// themselves.
bool isControl(unsigned char byte) { return (byte < 32 && byte != '\r' && byte != '\n' && byte != '\t') || byte == 127; }

}  // namespace

// The file type and size are checked on the descriptor before libzip sees the file. A directory, a
// FIFO and an empty file therefore each get their own text rather than a libzip code.
std::string zipProblem(const std::filesystem::path& archive) {
  // Non-blocking, so that a FIFO is refused instead of waited on.
  const UniqueFd fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return std::string("cannot be read: ") + std::strerror(errno);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return std::string("cannot be read: ") + std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return "not a ZIP archive (a directory)";
  if (!S_ISREG(status.st_mode)) return "not a ZIP archive (not a file)";
  if (status.st_size == 0) return "not a ZIP archive (an empty file)";
  int error = 0;
  // The handle is discarded at once, because only whether the archive opens matters here.
  if (openZip(archive, error)) return {};
  switch (error) {
    case ZIP_ER_NOZIP: return "not a ZIP archive";
    case ZIP_ER_INCONS: return "not a ZIP archive (damaged)";
    case ZIP_ER_MEMORY: return "cannot be read: out of memory";
    // Any other libzip code is reported with libzip's own wording.
    default: {
      zip_error_t detail;
      zip_error_init_with_code(&detail, error);
      std::string text = std::string("cannot be read: ") + zip_error_strerror(&detail);
      zip_error_fini(&detail);
      return text;
    }
  }
}

Description readDescription(const std::filesystem::path& archive) {
  Description description;
  int error = 0;
  const ZipHandle zip = openZip(archive, error);
  // An archive that does not open gives an empty Description with no problem. Saying why is left
  // to zipProblem.
  if (!zip) return description;
  zip_int64_t index = -1;
  // FILE_ID.DIZ is tried first, and DESC.SDI only when it is missing. Without ZIP_FL_NODIR the
  // whole stored name must match, ignoring case, so a member inside a folder is not found.
  // ZIP_FL_ENC_RAW compares the stored bytes unconverted.
  for (const char* name : kDescriptionNames) {
    index = zip_name_locate(zip.get(), name, ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
    if (index >= 0) break;
  }
  if (index < 0) return description;
  const char* member = zip_get_name(zip.get(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
  description.member = member != nullptr ? member : "";
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size is trusted only when libzip reports one. Otherwise the bounded read below still
  // catches an oversized member.
  if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 &&
      stat.size > kMaxDescription) {
    description.problem = description.member + " is larger than 64 KB";
    return description;
  }
  const ZipFileHandle file(zip_fopen_index(zip.get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) {
    description.problem = description.member + " cannot be read: " + zip_strerror(zip.get());
    return description;
  }
  // One byte more than allowed tells a directory that understates the size.
  std::string text(kMaxDescription + 1, '\0');
  std::size_t got = 0;
  // zip_fread may return less than was asked for, so reads accumulate until the buffer is full or
  // a read returns 0.
  while (got < text.size()) {
    const zip_int64_t read = zip_fread(file.get(), text.data() + got, text.size() - got);
    if (read < 0) {
      description.problem = description.member + " cannot be read: " + zip_file_strerror(file.get());
      return description;
    }
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  // got can only reach kMaxDescription + 1 when the member really holds more bytes than the limit.
  if (got > kMaxDescription) {
    description.problem = description.member + " is larger than 64 KB";
    return description;
  }
  text.resize(got);
  description.text = std::move(text);
  return description;
}

// Each kept byte is mapped through CP437 to its code point and encoded as UTF-8. A byte such as
// 0x07 is dropped, and 0xB3 becomes a box-drawing character.
std::string descriptionUtf8(std::string_view cp437Text) {
  std::string text;
  text.reserve(cp437Text.size());
  for (const char ch : cp437Text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '\r' || byte == '\n' || byte == '\t') {
      text += ch;  // line ends and tabs stay what they are, not CP437 glyphs
    } else if (!isControl(byte)) {
      cp437::appendUtf8(text, cp437::toUnicode(byte));
    }
  }
  return text;
}

std::string descriptionFirstLine(std::string_view cp437Text, std::size_t columns) {
  std::string line;
  // A lone CR also ends a line here. Within a line, a tab becomes one space and other control
  // bytes are dropped.
  for (const std::string_view raw : dos::textLines(cp437Text, dos::LoneCr::EndsLine)) {
    line.clear();
    for (const char ch : raw) {
      const auto byte = static_cast<unsigned char>(ch);
      if (byte == '\t') {
        line += ' ';
      } else if (!isControl(byte)) {
        line += ch;
      }
    }
    // An empty or all-blank line is cleared and skipped. The loop stops at the first line with a
    // non-blank, and when there is none the result is empty.
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) {
      line = line.substr(first, line.find_last_not_of(' ') + 1 - first);
      break;
    }
    line.clear();
  }
  // CP437 is one byte a character, so the cut is made before converting.
  if (line.size() > columns) line = line.substr(0, columns > 3 ? columns - 3 : 0) + "...";
  return cp437::toUtf8(line);
}

}  // namespace qel
