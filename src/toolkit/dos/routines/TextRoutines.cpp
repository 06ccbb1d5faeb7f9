// Text routines.
#include "toolkit/dos/routines/TextRoutines.h"

#include <algorithm>

namespace qel {

void REVERSE(std::string& text) { std::reverse(text.begin(), text.end()); }

void RINSTR(std::string_view text, std::string_view search, int& position) {
  // An empty search gives 0, not rfind's answer of text.size().
  const auto found = search.empty() ? std::string_view::npos : text.rfind(search);
  // rfind's 0-based index becomes 1-based: "abcabc" with "bc" finds 4 and gives 5.
  position = found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

void STRIPCHR(std::string& text, std::string_view characters, int& newLength) {
  const std::size_t startLength = text.size();
  std::string_view remaining = characters;
  // One occurrence is erased per pass until that character is gone, then the next character is
  // taken. The loop ends early once the text is empty.
  while (!text.empty() && !remaining.empty()) {
    const auto found = text.find(remaining.front());
    if (found == std::string::npos) {
      remaining.remove_prefix(1);
    } else {
      text.erase(found, 1);
    }
  }
  newLength = static_cast<int>(text.size());
  // Because the length is restored ("a-b-c" with "-" becomes "abc  "), newLength (3 here) is the
  // only measure of what remains.
  text.resize(startLength, ' ');
}

}  // namespace qel
