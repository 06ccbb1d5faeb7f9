// Reading of a typed directory.
#include "toolkit/dos/routines/TypedDirectory.h"

#include "toolkit/dos/DosText.h"

namespace qel {

std::string typedDirectory(const DosFs& fs, std::string_view typed) {
  const auto first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::string directory(typed.substr(first, typed.find_last_not_of(' ') - first + 1));
  if (directory.front() == '/') {
    const std::string dosForm = fs.dosFormOf(directory);
    // An unchanged result is taken to mean no drive holds the path, so the case-sensitive host
    // text is returned untouched.
    if (dosForm == directory) return directory;  // no drive holds it
    directory = dosForm;
  }
  directory = dos::upper(directory);
  // The length test keeps "C:\" whole, while "C:\BBS\" becomes "C:\BBS".
  if (directory.size() > 3 && directory.back() == '\\') directory.pop_back();
  return directory;
}

}  // namespace qel
