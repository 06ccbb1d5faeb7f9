// Which files count as program files: the ones SCAN checks without /A.
#pragma once

#include <string>
#include <string_view>

namespace qel::scan {

// True when the name's extension (after its last dot) is one of the program
// extensions, compared without regard to case. '?' in the list matches any
// one character, so OV? covers OVL, OVR and numbered overlays.
bool isProgramFile(std::string_view name);

// The extension list as shown to the operator: "EXE COM ...".
std::string programExtensionList();

}  // namespace qel::scan
