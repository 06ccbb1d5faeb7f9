// The operator's shell: EXIT in any spelling leaves it, and the directory it
// ends in becomes QEL's current drive and directory. The shell reads its
// commands from a pipe put in place of standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "support/TempDrives.h"
#include "toolkit/screen/Console.h"
#include "toolkit/shell/HostShell.h"
#include "toolkit/terminal/ScriptDevice.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Standard input replaced by a pipe holding the given text, for one scope.
class TypedInput {
 public:
  explicit TypedInput(const std::string& text) : saved_(dup(STDIN_FILENO)) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
    if (write(ends[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("write failed");
    }
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
  }
  ~TypedInput() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  TypedInput(const TypedInput&) = delete;
  TypedInput& operator=(const TypedInput&) = delete;

 private:
  int saved_;
};

struct InteractiveShellTest : testing::TempDrives {
  ScriptDevice device;
  Console console{device};
  DosFs dosFs{dos::Drives(driveMap())};
  HostShell shell{console, dosFs};
};

TEST_F(InteractiveShellTest, ExitInAnySpellingLeavesAndTheDirectoryComesBack) {
  dir("c/BBS/FILES");
  dir("d/UPLOADS");
  const std::pair<const char*, const char*> runs[] = {
      {"/bin/bash", "EXIT"}, {"/bin/bash", "Exit"}, {"/bin/sh", "eXiT"}, {"/bin/dash", "EXIT"},
      {"/nonexistent/zsh", "ExiT"},  // an unknown shell: /bin/sh stands in
  };
  for (const auto& [shellProgram, exitWord] : runs) {
    SETDRIVE(dosFs, "C");
    int error = -1;
    CHANGEDIR(dosFs, "C:\\BBS", error);
    ASSERT_EQ(setenv("SHELL", shellProgram, 1), 0);
    {
      TypedInput typed("cd FILES\n" + std::string(exitWord) + "\ntouch NOT-REACHED\nexit 3\n");
      EXPECT_EQ(shell.run(""), 0) << shellProgram << " " << exitWord;
    }
    EXPECT_EQ(GETDIR(dosFs, ""), "C:\\BBS\\FILES") << shellProgram << " " << exitWord;
    EXPECT_EQ(fs::current_path(), c / "BBS" / "FILES");
    EXPECT_FALSE(fs::exists(c / "BBS" / "FILES" / "NOT-REACHED")) << shellProgram << " " << exitWord;
  }
  EXPECT_EQ(device.handOvers(), 5);

  {
    TypedInput typed("cd " + (d / "UPLOADS").string() + "\nexit\n");
    EXPECT_EQ(shell.runInteractive(""), 0);
  }
  EXPECT_EQ(GETDRIVE(dosFs), "D:");
  EXPECT_EQ(GETDIR(dosFs, ""), "D:\\UPLOADS");
  EXPECT_EQ(GETDIR(dosFs, "C"), "C:\\BBS\\FILES");

  {
    TypedInput typed("cd /\nexit 4\n");  // a directory no drive holds: QEL stays where it was
    EXPECT_EQ(shell.run(" "), 4);
  }
  EXPECT_EQ(GETDIR(dosFs, ""), "D:\\UPLOADS");
}

}  // namespace
}  // namespace qel
