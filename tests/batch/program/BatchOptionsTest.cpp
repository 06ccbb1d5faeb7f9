// qel's command line: which run it asks for, and the wrong ones.
#include <gtest/gtest.h>

#include "batch/program/BatchOptions.h"

namespace qel {
namespace {

// The arguments exclude the program's own name: an empty vector gives all defaults, and a lone
// "D:\FILES" becomes a path.
TEST(BatchOptions, CommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    bool batch, help, json, noScan;
    std::vector<std::string> paths;
    std::string error;
  };
  // Fields are read even when an error is set. "--batch --bogus a.zip" still keeps "a.zip", so
  // parsing goes on past an unknown option. "-h" beside "--bogus" wins with no error, and "-" is a
  // path, not an option. A lone "--verbose" reports the unknown option rather than a missing
  // --batch.
  const Case cases[] = {
      {{}, false, false, false, false, {}, ""},
      {{"D:\\FILES"}, false, false, false, false, {"D:\\FILES"}, ""},
      {{"--batch", "a.zip", "/srv/files"}, true, false, false, false, {"a.zip", "/srv/files"}, ""},
      // Options among the paths, in any order; "--" ends them.
      {{"--json", "--batch", "a.zip", "--no-scan"}, true, false, true, true, {"a.zip"}, ""},
      {{"--batch", "--", "--json", "-x.zip"}, true, false, false, false, {"--json", "-x.zip"}, ""},
      {{"--batch", "-"}, true, false, false, false, {"-"}, ""},
      {{"--help"}, false, true, false, false, {}, ""},
      {{"--batch", "-h", "--bogus"}, true, true, false, false, {}, ""},
      {{"--batch"}, true, false, false, false, {}, "--batch needs at least one archive or directory"},
      {{"--batch", "--bogus", "a.zip"}, true, false, false, false, {"a.zip"}, "unknown option --bogus"},
      {{"--json", "a.zip"}, false, false, true, false, {"a.zip"}, "--json needs --batch"},
      {{"--no-scan"}, false, false, false, true, {}, "--no-scan needs --batch"},
      {{"--verbose", "D:\\FILES"}, false, false, false, false, {"D:\\FILES"}, "unknown option --verbose"},
  };
  for (const Case& c : cases) {
    const BatchOptions options = readCommandLine(c.arguments);
    // The printed argument vector tags every failure with its case.
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.batch, c.batch) << shown;
    EXPECT_EQ(options.help, c.help) << shown;
    EXPECT_EQ(options.json, c.json) << shown;
    EXPECT_EQ(options.noScan, c.noScan) << shown;
    EXPECT_EQ(options.paths, c.paths) << shown;
    EXPECT_EQ(options.error, c.error) << shown;
  }
}

// --version is set with no error beside a path or --batch. After "--" it is only a path, so the
// last check expects false.
TEST(BatchOptions, VersionIsAnsweredWhateverElseStandsBesideIt) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, {"D:\\FILES", "--version"}, {"--batch", "--version"}}) {
    const BatchOptions options = readCommandLine(arguments);
    EXPECT_TRUE(options.version) << ::testing::PrintToString(arguments);
    EXPECT_EQ(options.error, "") << ::testing::PrintToString(arguments);
  }
  EXPECT_FALSE(readCommandLine({"--batch", "--", "--version"}).version);
}

TEST(BatchOptions, QuarantineAndTestSignatures) {
  struct Case {
    std::vector<std::string> arguments;
    std::string quarantine;
    bool allowTestSignatures;
    std::vector<std::string> paths;
    std::string error;
  };
  // The quarantine directory comes either as the next argument or after "=", and "q dir" keeps its
  // space. A missing or empty value is an error. Without --batch the value and the paths are still
  // kept, and only the error names --batch.
  const Case cases[] = {
      {{"--batch", "--quarantine", "/srv/q", "a.zip"}, "/srv/q", false, {"a.zip"}, ""},
      {{"--batch", "a.zip", "--quarantine=q dir", "--allow-test-signatures"}, "q dir", true, {"a.zip"}, ""},
      {{"--batch", "a.zip", "--quarantine"}, "", false, {"a.zip"}, "--quarantine needs a directory"},
      {{"--batch", "--quarantine=", "a.zip"}, "", false, {"a.zip"}, "--quarantine needs a directory"},
      {{"--quarantine", "q", "D:\\FILES"}, "q", false, {"D:\\FILES"}, "--quarantine needs --batch"},
      {{"--allow-test-signatures"}, "", true, {}, "--allow-test-signatures needs --batch"},
  };
  for (const Case& c : cases) {
    const BatchOptions options = readCommandLine(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(options.quarantine, c.quarantine) << shown;
    EXPECT_EQ(options.allowTestSignatures, c.allowTestSignatures) << shown;
    EXPECT_EQ(options.paths, c.paths) << shown;
    EXPECT_EQ(options.error, c.error) << shown;
  }
}

// Every exit status, the batch usage line and the test-signature option must appear somewhere in
// the help text.
TEST(BatchOptions, HelpNamesEveryExitStatusAndFitsTheTerminal) {
  const std::string help = helpText();
  for (const char* line : {"  0   every archive", "  1   an archive is infected", "  2   a step failed",
                           "  64  a wrong command line", "qel --batch [--no-scan] [--json] [--quarantine DIR]",
                           "--allow-test-signatures"}) {
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
  std::size_t start = 0;
  // Walks each newline-terminated line. end - start is its length without the newline, and it must
  // be at most 79. Text after the last newline is not measured.
  for (std::size_t end = help.find('\n'); end != std::string::npos; start = end + 1, end = help.find('\n', start)) {
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

}  // namespace
}  // namespace qel
