// Parsing a DOS command line the way COMMAND.COM does: words separated by
// blanks, double quotes keeping a word together, and the redirections <, >
// and >>, with or without a blank before their target.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

struct CommandLine {
  std::vector<std::string> words;     // the program name first, quotes removed
  std::optional<std::string> input;   // target of <
  std::optional<std::string> output;  // target of > or >>
  bool append = false;                // >> rather than >
};

// nullopt for a line that is not a command: no program word, a redirection
// without a target, or an unclosed quote.
std::optional<CommandLine> parseCommandLine(std::string_view line);

// NUL, in any case, with or without a colon: the null device.
bool isNullDevice(std::string_view target);

}  // namespace qel
