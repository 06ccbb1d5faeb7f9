// Matching, listing and checking member names.
#include "ziplib/MemberNames.h"

#include "toolkit/Cp437.h"
#include "toolkit/dos/DosText.h"

namespace qel::zip {
namespace {

// Upper-cases with the DOS rules and turns every backslash into a slash, so "dir\a.txt" and
// "DIR/A.TXT" fold to the same text.
std::string folded(std::string_view name) {
  std::string result = dos::upper(name);
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

// True for "C:" or "c:foo": at least two characters, the second a colon, the first an ASCII
// letter.
bool isDriveLetter(std::string_view component) {
  return component.size() >= 2 && component[1] == ':' &&
         ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

}  // namespace

// The argument matches when, folded, it equals the raw, UTF-8 or DOS name folded, or when its
// CP437 form matches the DOS name.
bool namesMember(std::string_view argument, const Member& member) {
  const std::string wanted = folded(argument);
  const std::string wantedDos = folded(cp437::fromUtf8(argument));
  return wanted == folded(member.rawName) || wanted == folded(member.utf8Name) || wanted == folded(member.dosName) ||
         wantedDos == folded(member.dosName);
}

std::string listedName(const Member& member) {
  std::string name = member.dosName;
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32) c = '?';
  return name;
}

// Rejects empty or rooted names, any ".." and a leading drive; empty and "." components are
// dropped, so "a//./b/" gives {"a", "b"} and "./" gives nullopt.
std::optional<std::vector<std::string>> safeComponents(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view component = name.substr(start, end - start);
    if (component == "..") return std::nullopt;
    // Checked while nothing is kept yet, so "./C:x" is refused too, since "." is never kept.
    if (components.empty() && isDriveLetter(component)) return std::nullopt;
    if (!component.empty() && component != ".") components.emplace_back(component);
    start = end + 1;
  }
  if (components.empty()) return std::nullopt;
  return components;
}

}  // namespace qel::zip
