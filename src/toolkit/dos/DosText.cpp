// DOS text helpers.
#include "toolkit/dos/DosText.h"

namespace qel::dos {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace qel::dos
