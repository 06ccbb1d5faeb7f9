// Matching, listing and checking member names.
#include "zip/archive/MemberNames.h"

#include <algorithm>

#include "toolkit/dos/Cp437.h"
#include "toolkit/dos/DosText.h"
#include "zip/tool/ToolError.h"

namespace qel::zip {
namespace {

// Uppercases the name by DOS rules and turns every backslash into a slash. For example,
// "dir\a.txt" and "DIR/A.TXT" fold to the same string.
std::string folded(std::string_view name) {
  std::string result = dos::upper(name);
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

// The same, with every run of blanks and tabs one blank and none at the
// ends: how a name looks once a command line has split it into words.
std::string blankFolded(std::string_view name) {
  // For example, "  a \t  b " becomes "A B": a run of blanks or tabs adds one blank only after a
  // non-blank, and a trailing blank is dropped at the end.
  std::string result;
  for (const char c : folded(name)) {
    if (c == ' ' || c == '\t') {
      if (!result.empty() && result.back() != ' ') result.push_back(' ');
    } else {
      result.push_back(c);
    }
  }
  if (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

bool matches(std::string_view argument, const Member& member, std::string (*fold)(std::string_view)) {
  const std::string wanted = fold(argument);
  // The argument is also converted from UTF-8 to CP437. That form is compared only with the
  // member's CP437 name, which is the only one in that character set.
  const std::string wantedDos = fold(cp437::fromUtf8(argument));
  return wanted == fold(member.rawName) || wanted == fold(member.utf8Name) || wanted == fold(member.dosName) ||
         wantedDos == fold(member.dosName);
}

// A first component such as "C:" or "c:x" would lead to another drive on DOS.
bool isDriveLetter(std::string_view component) {
  return component.size() >= 2 && component[1] == ':' &&
         ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

}  // namespace

bool namesMember(std::string_view argument, const Member& member) { return matches(argument, member, folded); }

// Words are taken as names on their own unless, joined with single blanks, they match exactly one
// member under blank folding. An empty word list is returned unchanged.
std::vector<std::string> namesFromWords(const std::vector<std::string>& words, const std::vector<Member>& members) {
  if (words.empty()) return words;
  const auto namesOne = [&](const std::string& word) {
    return std::any_of(members.begin(), members.end(), [&](const Member& member) { return namesMember(word, member); });
  };
  const bool eachWordNamesOne = std::all_of(words.begin(), words.end(), namesOne);
  if (words.size() == 1 && eachWordNamesOne) return words;

  // The name as the words and the listing give it: blanks as a command line
  // leaves them, control bytes as the listing shows them.
  std::string joined = words.front();
  for (std::size_t i = 1; i < words.size(); ++i) joined += " " + words[i];
  std::vector<const Member*> whole;
  for (const Member& member : members) {
    Member listed = member;
    // The copy carries the listed form (control bytes as '?') in place of the CP437 name, so a
    // name typed from the listing matches too.
    listed.dosName = listedName(member);
    if (matches(joined, member, blankFolded) || matches(joined, listed, blankFolded)) whole.push_back(&member);
  }
  if (whole.empty()) return words;
  // It is ambiguous when the joined words match several members, or when several words each name a
  // member and the joined form names another.
  if (whole.size() > 1 || (words.size() > 1 && eachWordNamesOne))
    throw ToolError("\"" + joined + "\" may name more than one member: put the name in double quotes");
  return {whole.front()->rawName};
}

std::string listedName(const Member& member) {
  std::string name = member.dosName;
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32) c = '?';
  return name;
}

std::optional<std::vector<std::string>> safeComponents(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  std::vector<std::string> components;
  std::size_t start = 0;
  // The loop runs through start == size so that the part after the last separator is seen. An
  // empty part from a doubled or trailing separator is skipped, as is ".". Thus "a//./b\c" gives
  // a, b, c, while "./" gives nothing and is refused.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view component = name.substr(start, end - start);
    if (component == "..") return std::nullopt;
    if (components.empty() && isDriveLetter(component)) return std::nullopt;
    if (!component.empty() && component != ".") components.emplace_back(component);
    start = end + 1;
  }
  if (components.empty()) return std::nullopt;
  return components;
}

}  // namespace qel::zip
