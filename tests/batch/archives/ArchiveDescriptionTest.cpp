// What the batch run reads from an archive without unpacking it: whether it
// is a ZIP archive, and the description (FILE_ID.DIZ, else DESC.SDI) with its
// 64 KB limit, as JSON text and as the first line of a report line. The
// archives are made here with Python's zipfile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "batch/archives/ArchiveDescription.h"
#include "batch/report/BatchReport.h"
#include "batch/report/JsonText.h"
#include "support/TempDrives.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

struct ArchiveDescriptions : testing::TempDrives {
  // members: name -> Python bytes expression; stored or deflated.
  fs::path zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members,
               bool deflated = true) {
    const fs::path path = top / name;
    std::string script = "import zipfile\nz = zipfile.ZipFile('" + path.string() + "', 'w', zipfile.ZIP_" +
                         (deflated ? "DEFLATED" : "STORED") + ")\n";
    for (const auto& [member, bytes] : members) script += "z.writestr('" + member + "', " + bytes + ")\n";
    script += "z.close()\n";
    file("make.py", script);
    EXPECT_EQ(std::system(("python3 '" + (top / "make.py").string() + "'").c_str()), 0);
    return path;
  }
};

TEST_F(ArchiveDescriptions, WhichMemberIsTheDescription) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> members;
    bool deflated;
    std::string member;
    std::optional<std::string> text;
    std::string problem;
  };
  const Case cases[] = {
      {{{"README.TXT", "b'x'"}, {"FILE_ID.DIZ", "b'Game v1\\r\\n'"}}, true, "FILE_ID.DIZ", "Game v1\r\n", ""},
      {{{"desc.sdi", "b'Sdi text'"}, {"file_id.diz", "b'Diz text'"}}, false, "file_id.diz", "Diz text", ""},
      {{{"DESC.SDI", "b'Sdi text'"}}, true, "DESC.SDI", "Sdi text", ""},
      // Only at the top of the archive.
      {{{"DOCS/FILE_ID.DIZ", "b'deep'"}}, true, "", std::nullopt, ""},
      {{{"FILE_ID.DIZ", "b'a' * 65536"}}, true, "FILE_ID.DIZ", std::string(65536, 'a'), ""},
      {{{"FILE_ID.DIZ", "b'a' * 65537"}}, true, "FILE_ID.DIZ", std::nullopt, "FILE_ID.DIZ is larger than 64 KB"},
      {{{"FILE_ID.DIZ", "b'a' * 5000000"}}, true, "FILE_ID.DIZ", std::nullopt, "FILE_ID.DIZ is larger than 64 KB"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path archive = zip("A" + std::to_string(++n) + ".ZIP", c.members, c.deflated);
    const Description description = readDescription(archive);
    EXPECT_EQ(description.member, c.member) << n;
    EXPECT_EQ(description.text, c.text) << n;
    EXPECT_EQ(description.problem, c.problem) << n;
  }
}

TEST_F(ArchiveDescriptions, WhatIsNoZipArchive) {
  EXPECT_EQ(zipProblem(zip("GOOD.ZIP", {{"A.TXT", "b'a'"}})), "");
  EXPECT_EQ(zipProblem(file("EMPTY.ZIP", "")), "not a ZIP archive (an empty file)");
  EXPECT_EQ(zipProblem(file("TEXT.ZIP", "hello, this is no archive")), "not a ZIP archive");
  EXPECT_EQ(zipProblem(dir("FOLDER.ZIP")), "not a ZIP archive (a directory)");
  ASSERT_EQ(::mkfifo((top / "PIPE.ZIP").c_str(), 0600), 0);
  EXPECT_EQ(zipProblem(top / "PIPE.ZIP"), "not a ZIP archive (not a file)");
  EXPECT_EQ(zipProblem(top / "GONE.ZIP").rfind("cannot be read: ", 0), 0u);
}

TEST(DescriptionText, Cp437ToUtf8WithoutControlBytes) {
  // A DOS description: box characters, an ANSI colour, a bell, a DOS end of file.
  const std::string diz = "\xC9\xCD\xBB Caf\x82\t\x1b[1mBBS\x07\r\n\xB0\xB1\xB2\r\n\x1a";
  EXPECT_EQ(descriptionUtf8(diz), "╔═╗ Café\t[1mBBS\r\n░▒▓\r\n");
  EXPECT_EQ(descriptionFirstLine(diz, 40), "╔═╗ Café [1mBBS");
  EXPECT_EQ(descriptionFirstLine("\r\n   \r\n  Second line  \r\nthird", 40), "Second line");
  EXPECT_EQ(descriptionFirstLine("A long description line", 10), "A long ...");
  EXPECT_EQ(descriptionFirstLine("\x01\x02\r\n", 10), "");
}

TEST(DescriptionText, AReportLineFitsEightyColumnsWithTheDescriptionShortened) {
  ArchiveReport report;
  report.hostPath = "/f/GAME.ZIP";
  report.outcome.processed = true;
  report.outcome.authenticity = RunStep::Advertisement;
  report.outcome.comment = RunStep::Comment;
  report.outcome.scan = ArchiveOutcome::Scan::Clean;
  report.description.text = std::string(200, '\xDB') + "\r\nsecond line";
  const std::string line = reportLine(report);
  const std::string start = "/f/GAME.ZIP: stamped, ad added, comment set, clean | ";
  ASSERT_EQ(line.rfind(start, 0), 0u) << line;
  // 79 columns: the block glyphs take three bytes each in UTF-8.
  EXPECT_EQ(line.substr(start.size()), std::string() + [&] {
    std::string blocks;
    for (std::size_t i = 0; i < 79 - start.size() - 3; ++i) blocks += "█";
    return blocks;
  }() + "...");
  // A path too long for the line still leaves the description twenty columns.
  report.hostPath = "/srv/" + std::string(100, 'x') + "\nGAME.ZIP";
  const std::string longLine = reportLine(report);
  EXPECT_EQ(longLine.find('\n'), std::string::npos);
  EXPECT_NE(longLine.find("?GAME.ZIP"), std::string::npos);
  EXPECT_EQ(longLine.substr(longLine.rfind(" | ") + 3).size(), 17u * 3 + 3);
}

TEST(JsonText, StringsAreValidJsonWhateverTheHostBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"a\r\nb\tc\x01\x7f", "\"a\\r\\nb\\tc\\u0001\\u007f\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      // Latin-1 bytes, an overlong slash, a surrogate, a cut-off sequence.
      {"caf\xE9", "\"caf\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"x\xE2\x82", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},
      // A C1 CSI, a right-to-left override and an isolate: escaped, never raw.
      {"a\xC2\x9B" "2Jb", "\"a\\u009b2Jb\""},
      {"cool\xE2\x80\xAEpiz.exe", "\"cool\\u202epiz.exe\""},
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\"\\u2066x\\u2069\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(jsonString(text), json) << text;
}

TEST(JsonText, ALineShowsEveryHiddenControlAsAQuestionMark) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\x1b[2Jb\nc\x7f", "a?[2Jb?c?"},
      {"a\xC2\x9B" "2Jb", "a?2Jb"},
      {"cool\xE2\x80\xAEpiz.exe", "cool?piz.exe"},
      {"\xE2\x81\xA6x\xE2\x81\xA9", "?x?"},
      {"caf\xC3\xA9 \xE2\x80\x94 ok", "caf\xC3\xA9 \xE2\x80\x94 ok"},
      {"caf\xE9\n", "caf\xE9?"},  // a stray byte stays, the line end after it does not
  };
  for (const auto& [text, line] : cases) EXPECT_EQ(oneLine(text), line) << text;
}

}  // namespace
}  // namespace qel
