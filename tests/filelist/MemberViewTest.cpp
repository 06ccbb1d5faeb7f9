// The member view's command line through QEL's own shell to the shipped
// PKUNZIP: a member whose name holds blanks, quotes, a leading "-", "<" or
// ">" or "$(...)" is shown, and nothing else runs or is written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "filelist/MemberView.h"
#include "support/ScreenProbe.h"
#include "support/TempDrives.h"
#include "toolkit/dos/DosFs.h"
#include "toolkit/screen/Console.h"
#include "toolkit/shell/HostShell.h"
#include "toolkit/terminal/ScriptDevice.h"

namespace qel {
namespace {

// Tests that the member view's command runs through QEL's host shell, with PATH set to the tools
// directory, and shows exactly the asked member for names that hold blanks, quotes, a leading
// dash, redirection signs or a command substitution. SetUp points QEL_DRIVES at the temporary
// drives and changes to C:\FILES, and TearDown removes the variable again. The test builds the
// archive with Python in a child process, then runs each member's command and compares the first
// screen row with that member's text. filesHere lists the directory before and after, so any file
// written by a misparsed name makes the sets differ.
struct MemberViewTest : testing::TempDrives {
  void SetUp() override {
    // PKUNZIP sees the same drives as QEL.
    setenv("QEL_DRIVES", ("C=" + c.string() + ";D=" + d.string()).c_str(), 1);
    dir("c/FILES");
    int error = -1;
    CHANGEDIR(fs, "C:\\FILES", error);
    ASSERT_EQ(error, 0);
  }
  void TearDown() override { unsetenv("QEL_DRIVES"); }

  std::set<std::string> filesHere() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(c / "FILES")) names.insert(entry.path().filename());
    return names;
  }

  ScriptDevice device;
  Console console{device};
  DosFs fs{dos::Drives(driveMap())};
  HostShell shell{console, fs, std::string(QEL_TOOLS_DIR) + ":/usr/bin:/bin"};
};

TEST_F(MemberViewTest, EveryOddNameReachesExactlyItsMember) {
  const std::vector<std::string> members = {"a b.txt", "-t.txt", "\"q\".txt", "$(touch X).txt", "a>b.txt",
                                            "<in.txt", "q.txt", "two  blanks.txt", "TRAIL.TXT "};
  std::string script = "import sys, zipfile\nwith zipfile.ZipFile('ODD.ZIP', 'w') as z:\n";
  script += "    for name in sys.argv[1:]: z.writestr(name, 'text of [' + name + ']')\n";
  // sh -c binds the script to $0 and the member names to $@, so the odd names reach Python as
  // separate words, with no shell parsing of their contents.
  std::string command = "cd " + (c / "FILES").string() + " && python3 -c \"$0\" \"$@\"";
  std::vector<const char*> argv = {"sh", "-c", command.c_str(), script.c_str()};
  for (const std::string& member : members) argv.push_back(member.c_str());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execvp("sh", const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  // A status of 0 means sh and Python both exited normally with code 0, so the archive exists
  // before the views run.
  ASSERT_EQ(status, 0);
  const std::set<std::string> before = filesHere();

  for (const std::string& member : members) {
    console.setColours(White, Black);
    console.clearScreen();
    EXPECT_EQ(shell.run(memberViewCommand("C:\\FILES\\ODD.ZIP", member)), 0) << member;
    EXPECT_EQ(testing::rowText(console, 1), "text of [" + member + "]") << member;
  }
  // The set taken after the archive was written must be unchanged, so no name created, removed or
  // redirected into any file.
  EXPECT_EQ(filesHere(), before);
}

}  // namespace
}  // namespace qel
