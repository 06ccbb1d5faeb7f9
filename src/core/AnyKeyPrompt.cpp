// The " Press Any Key " line of the full-screen notices.
#include "core/AnyKeyPrompt.h"

#include <string>

#include "toolkit/Screen.h"

namespace qel {

void anyKeyPrompt(Console& console) {
  console.setColours(LightRed + 16, Black);
  console.print(std::string(22, ' ') + '\xAF');
  console.setColours(White, Black);
  console.print(" Press Any Key ");
  console.setColours(LightRed + 16, Black);
  console.print("\xAE");
  while (console.readKey().empty()) {
  }
}

}  // namespace qel
