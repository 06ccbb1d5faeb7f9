// The pick list's member view: an archive member's text shown full-screen
// by PKUNZIP, with the list's screen kept and given back exactly.
#pragma once

#include <string>
#include <string_view>

#include "state/App.h"

namespace qel {

// "PKUNZIP -cm ARCHIVE MEMBER", each name made one word of the line so that
// blanks, quotes, a leading "-" or < and > in a member's name reach PKUNZIP
// as that name and nothing else.
std::string memberViewCommand(std::string_view archiveName, std::string_view memberName);

// On a screen of 80 columns and 25 rows: keeps rows 1-25, clears the screen
// in white on black, runs the view with the terminal handed over, and puts
// the rows and the cursor back. Returns false, doing nothing, on any other
// screen.
bool showMember(App& app, std::string_view archiveName, std::string_view memberName);

}  // namespace qel
