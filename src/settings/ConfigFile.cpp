// QEL.CFG: format, reading of items, and a write that never leaves half a file.
#include "settings/ConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "toolkit/host/WriteAll.h"

namespace qel {
namespace {

// Items 2 to 12 of the file, in file order.
constexpr std::array<std::string Settings::*, 11> kFileOrder = {
    &Settings::addComment, &Settings::commentFile, &Settings::useScan, &Settings::noMemCheck,
    &Settings::scanAll,    &Settings::noReport,    &Settings::sound,   &Settings::insertAd,
    &Settings::adFile,     &Settings::keepDate,    &Settings::delay,
};

// Reading stops at this byte as well as at the end of the text, so anything after a DOS
// end-of-file mark is ignored.
constexpr char kEndOfFile = 26;

}  // namespace

std::string configFileText(const Settings& settings) {
  // Every value is wrapped in double quotes as it stands, with no escaping. The version comes
  // first and the eleven fields follow in kFileOrder, for example "3.0","Yes","NOTE.TXT",... and
  // then CR LF.
  std::string text = "\"" + std::string(kConfigVersion) + "\"";
  for (auto field : kFileOrder) text += ",\"" + settings.*field + "\"";
  return text + "\r\n";
}

std::vector<std::string> configItems(std::string_view text) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  // Both lambdas read pos by reference, so each test sees the current position. endsItem is only
  // called after atEnd has returned false.
  auto atEnd = [&] { return pos >= text.size() || text[pos] == kEndOfFile; };
  auto endsItem = [&] { return text[pos] == ',' || text[pos] == '\r' || text[pos] == '\n'; };
  while (!atEnd()) {
    while (!atEnd() && text[pos] == ' ') ++pos;
    std::string item;
    if (!atEnd() && text[pos] == '"') {
      ++pos;
      while (!atEnd() && text[pos] != '"') item.push_back(text[pos++]);
      // This skips the closing quote. If the quote is never closed, the item takes everything up
      // to the end of the text or byte 26.
      if (!atEnd()) ++pos;
      while (!atEnd() && !endsItem()) ++pos;
    } else {
      while (!atEnd() && !endsItem()) item.push_back(text[pos++]);
    }
    // Empty items are kept, so ",," gives an empty item. For "3.0","Yes" followed by CR LF, the
    // items are "3.0" and "Yes". The CR LF is stepped over, and the loop then stops at the end,
    // with no empty third item.
    items.push_back(std::move(item));
    if (atEnd()) break;
    // One comma, or one line end (CR LF counts once), closes the item.
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
    ++pos;
  }
  return items;
}

std::optional<Settings> settingsFromItems(const std::vector<std::string>& items) {
  // Items past the twelfth are ignored. The version item is not checked here; the caller compares
  // it.
  if (items.size() < static_cast<std::size_t>(kConfigItems)) return std::nullopt;
  Settings settings;
  // items[0] is the version, so field i takes items[i + 1].
  for (std::size_t i = 0; i < kFileOrder.size(); ++i) settings.*kFileOrder[i] = items[i + 1];
  return settings;
}

std::optional<std::string> readDosFile(const DosFs& fs, std::string_view dosPath) {
  std::filesystem::path host;
  if (fs.drives().resolveExisting(dosPath, host) != 0) return std::nullopt;
  std::ifstream in(host, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

bool writeConfigFile(const DosFs& fs, std::string_view dosPath, const Settings& settings) {
  std::filesystem::path host;
  if (fs.drives().resolveNew(dosPath, host) != 0) return false;
  std::error_code error;
  // rename would replace a read-only file without complaint, so a file that exists but is not
  // writable is refused before anything is written.
  if (std::filesystem::exists(host, error) && ::access(host.c_str(), W_OK) != 0) return false;
  if (std::filesystem::is_directory(host, error)) return false;

  // Written beside the file and renamed over it, so that a full disk leaves
  // the old file as it was.
  std::string temporary = (host.parent_path() / ".QEL.CFG.XXXXXX").string();
  // mkstemp replaces the XXXXXX with a unique suffix and creates the file with mode 0600. fchmod
  // then widens it to 0644.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  // fsync runs before the rename, so the new name never points at content still waiting in the
  // cache.
  const bool written = host::writeAll(fd, configFileText(settings)) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  // On any failure the temporary file is removed, and the file at host is left as it was.
  if (!written || !closed || ::rename(temporary.c_str(), host.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool deleteDosFile(const DosFs& fs, std::string_view dosPath) {
  std::filesystem::path host;
  // A path that does not resolve to an existing file counts as already gone.
  if (fs.drives().resolveExisting(dosPath, host) != 0) return true;
  std::error_code error;
  std::filesystem::remove(host, error);
  return !error;
}

}  // namespace qel
