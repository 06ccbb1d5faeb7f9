// Parsing a DOS command line the way COMMAND.COM does: words separated by
// blanks, double quotes keeping a word together (two quotes in a row inside
// them standing for one quote of the word), and the redirections <, > and
// >>, with or without a blank before their target.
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

// A text as one word of a command line, so that parsing gives it back
// exactly: unchanged when it holds no blank, tab, quote, < or >, and is not
// empty; otherwise in double quotes, each quote in it doubled. For names
// that come from outside (archive members), which may hold any of these.
std::string commandWord(std::string_view text);

// NUL, in any case, with or without a colon: the null device.
bool isNullDevice(std::string_view target);

}  // namespace qel
