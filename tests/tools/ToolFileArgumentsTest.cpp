// Which file a file argument of PKZIP, PKUNZIP and SCAN means: a host path
// that names an existing file exactly is that file; DOS names (any case) and
// aliases are looked up only when there is none.
#include "tools/ToolFixture.h"

namespace qel::ziptest {
namespace {

class ToolFileArgumentsTest : public ToolFixture {
 protected:
  void SetUp() override {
    // Case twins with different members, a long name with blanks, and a
    // lower-case name with no twin.
    for (const auto& [archive, member] : {std::pair{"game.zip", "lower.txt"}, std::pair{"GAME.ZIP", "UPPER.TXT"},
                                          std::pair{"My Cool Game v1.2.zip", "cool.txt"},
                                          std::pair{"solo.zip", "solo.txt"}}) {
      put(member, std::string("member of ") + archive + "\r\n");
      infoZip(archive, {member});
      std::filesystem::remove(work() / member);
    }
  }
};

TEST_F(ToolFileArgumentsTest, ExactHostNamesFirstThenDosNamesAndAliases) {
  const std::string coolAlias = dosPathOf(work() / "My Cool Game v1.2.zip");
  ASSERT_NE(coolAlias.find('~'), std::string::npos) << coolAlias;
  struct Case {
    std::string argument;
    std::string member;  // empty: file not found
  };
  const Case cases[] = {
      {"game.zip", "lower.txt"},
      {"GAME.ZIP", "UPPER.TXT"},
      {"./game.zip", "lower.txt"},
      {"./GAME.ZIP", "UPPER.TXT"},
      {(work() / "game.zip").string(), "lower.txt"},
      {"My Cool Game v1.2.zip", "cool.txt"},
      {"./My Cool Game v1.2.zip", "cool.txt"},
      {(work() / "My Cool Game v1.2.zip").string(), "cool.txt"},
      {coolAlias, "cool.txt"},
      {coolAlias.substr(coolAlias.rfind('\\') + 1), "cool.txt"},
      {"SOLO.ZIP", "solo.txt"},
      {"C:\\WORK\\SOLO.ZIP", "solo.txt"},
      {"missing.zip", ""},
      {"./missing.zip", ""},
  };
  for (const Case& c : cases) {
    const RunResult tested = pkunzip({"-t", c.argument});
    const RunResult listed = pkzip({"-vb", c.argument});
    if (c.member.empty()) {
      EXPECT_EQ(tested.status, 1) << c.argument << ": " << tested.out << tested.err;
      EXPECT_NE(tested.err.find("file not found"), std::string::npos) << c.argument << ": " << tested.err;
      EXPECT_EQ(listed.status, 1) << c.argument << ": " << listed.out << listed.err;
      continue;
    }
    EXPECT_NE(tested.out.find("  " + c.member + "  OK\n"), std::string::npos)
        << c.argument << ": " << tested.out << tested.err;
    EXPECT_EQ(listed.status, 0) << c.argument << ": " << listed.err;
    EXPECT_NE(listed.out.find(c.member), std::string::npos) << c.argument << ": " << listed.out;
  }
}

TEST_F(ToolFileArgumentsTest, EveryFileArgumentOfPkzipAndTheScanFolderToo) {
  // The added file and the comment's archive, by exact names with blanks.
  put("Board Ad.txt", "Call the Night Owl\r\n");
  const std::string twinBefore = members("GAME.ZIP");
  const RunResult added = pkzip({"-!a", "./game.zip", "Board Ad.txt"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(lineCount(members("game.zip")), 2) << members("game.zip");
  EXPECT_EQ(members("GAME.ZIP"), twinBefore);
  const RunResult commented = pkzip({"-!z", "My Cool Game v1.2.zip"}, "A comment\r\n");
  ASSERT_EQ(commented.status, 0) << commented.err;

  // SCAN's folder and report file, relative host names with blanks.
  put("Scan Me/GAME.EXE", "MZ harmless");
  std::map<std::string, std::string> scanEnvironment = environment;
  scanEnvironment["QEL_SCAN_ENGINE"] = "clamscan";
  scanEnvironment["QEL_SCAN_DATABASE"] = (std::filesystem::path(QEL_TOOLS_DIR) / "signatures").string();
  scanEnvironment["QEL_SCAN_RUNTIME_DIR"] = (work() / "run").string();
  put("My Report.rpt", "earlier\n");
  const RunResult scanned = run({toolPath("SCAN").string(), "./Scan Me", "/NOPAUSE", "/NOBREAK", "/REPORT",
                                 "My Report.rpt"},
                                work(), "", scanEnvironment);
  EXPECT_EQ(scanned.status, 0) << scanned.out << scanned.err;
  EXPECT_NE(scanned.out.find("Files scanned: 1, findings: 0"), std::string::npos) << scanned.out;
  EXPECT_EQ(readFile(work() / "My Report.rpt").rfind("earlier\nSCAN report ", 0), 0u);
}

}  // namespace
}  // namespace qel::ziptest
