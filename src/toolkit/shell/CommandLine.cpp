// COMMAND.COM-style command-line parsing.
#include "toolkit/shell/CommandLine.h"

#include "toolkit/dos/DosText.h"

namespace qel {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads one word from position i: quoted stretches keep blanks and < > as
// ordinary characters. Returns false at the end of the line.
bool readWord(std::string_view line, std::size_t& i, std::string& word, bool& unclosedQuote) {
  while (i < line.size() && isBlank(line[i])) ++i;
  // Returns false without touching word when it reaches the line end or a redirection sign.
  // parseCommandLine treats that as a missing target, so "<<" or "> >" is rejected.
  if (i >= line.size() || line[i] == '<' || line[i] == '>') return false;
  bool quoted = false;
  while (i < line.size()) {
    const char c = line[i];
    // Inside quotes a doubled quote yields one quote: "a""b" gives a"b.
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      word.push_back('"');  // a quote inside quotes, written twice
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (isBlank(c) || c == '<' || c == '>')) {
      break;
    } else {
      word.push_back(c);
    }
    ++i;
  }
  unclosedQuote = quoted;
  return true;
}

}  // namespace

std::optional<CommandLine> parseCommandLine(std::string_view line) {
  CommandLine command;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) break;
    bool unclosedQuote = false;
    if (line[i] == '<' || line[i] == '>') {
      const bool input = line[i] == '<';
      bool append = false;
      ++i;
      if (!input && i < line.size() && line[i] == '>') {
        append = true;
        ++i;
      }
      std::string target;
      // An empty target such as > "" makes the whole line invalid.
      if (!readWord(line, i, target, unclosedQuote) || unclosedQuote || target.empty()) return std::nullopt;
      if (input) {
        command.input = std::move(target);
      } else {
        command.output = std::move(target);
        command.append = append;
      }
      continue;
    }
    std::string word;
    // The return value is not needed here, because the loop has already skipped blanks and handled
    // end and redirections. A bare "" pushes an empty word, which is accepted except as the
    // program word.
    readWord(line, i, word, unclosedQuote);
    if (unclosedQuote) return std::nullopt;
    command.words.push_back(std::move(word));
  }
  if (command.words.empty() || command.words.front().empty()) return std::nullopt;
  return command;
}

std::string commandWord(std::string_view text) {
  // a"b becomes "a""b", and an empty text becomes "", which parses back to an empty word.
  if (!text.empty() && text.find_first_of(" \t\"<>") == std::string_view::npos) return std::string(text);
  std::string word = "\"";
  for (const char c : text) {
    word.push_back(c);
    if (c == '"') word.push_back('"');
  }
  word.push_back('"');
  return word;
}

bool isNullDevice(std::string_view target) {
  std::string name = dos::upper(target);
  // A trailing colon is dropped before comparing, so "nul:" and "NUL" both match.
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name == "NUL";
}

}  // namespace qel
