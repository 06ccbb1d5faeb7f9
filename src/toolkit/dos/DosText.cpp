// DOS text helpers.
#include "toolkit/dos/DosText.h"

namespace qel::dos {

// Only ASCII a-z change; bytes above 127, such as CP437 letters, stay the same whatever the
// locale.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void splitAtLastSeparator(std::string_view path, std::string& directory, std::string_view& name) {
  const std::size_t cut = path.find_last_of("\\/");
  if (cut == std::string_view::npos) {
    // Without a separator, a colon as second character marks a drive: "C:NAME" gives "C:" and
    // "NAME", and "NAME" gives "." and "NAME".
    const bool drive = path.size() >= 2 && path[1] == ':';
    directory = drive ? std::string(path.substr(0, 2)) : std::string(".");
    name = path.substr(drive ? 2 : 0);
    return;
  }
  // A separator at the start or right after "X:" is a root and is kept: "\\X" gives "\\".
  const bool root = cut == 0 || (cut == 2 && path[1] == ':');
  directory = std::string(path.substr(0, root ? cut + 1 : cut));
  name = path.substr(cut + 1);
}

std::vector<std::string_view> textLines(std::string_view text, LoneCr loneCr) {
  const std::string_view ends = loneCr == LoneCr::EndsLine ? "\r\n" : "\n";
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(ends, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // With InLine only LF ends a line and a CR before it is removed afterwards; with EndsLine a CR
    // LF pair is skipped as one end. "a\rb" is one line with InLine and two with EndsLine; an end
    // at the very end adds no empty last line.
    std::size_t next = end + 1;
    if (loneCr == LoneCr::InLine && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (loneCr == LoneCr::EndsLine && text.substr(end, 2) == "\r\n") next = end + 2;
    lines.push_back(line);
    start = next;
  }
  return lines;
}

}  // namespace qel::dos
