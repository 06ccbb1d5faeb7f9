// The per-user program directory that qel and its tools share.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <fstream>
#include <map>

#include "toolkit/host/ProgramHome.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// XDG_CONFIG_HOME is used only if it is absolute; otherwise HOME/.config is used, again only if
// absolute; otherwise there is no directory. The lookup returns an empty string for a name that is
// not set, so an unset variable and an empty one look the same.
TEST(ProgramHome, XdgConfigHomeThenHomeAndOnlyAbsolutePaths) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::optional<fs::path> directory;
  };
  const Case cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/op"}}, fs::path("/x/cfg/qel")},
      {{{"HOME", "/home/op"}}, fs::path("/home/op/.config/qel")},
      {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/op"}}, fs::path("/home/op/.config/qel")},
      {{{"HOME", "relative"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto lookup = [&](const char* name) {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? std::string() : found->second;
    };
    EXPECT_EQ(host::userProgramDirectory(lookup), c.directory);
  }
}

TEST(ProgramHome, CreatedPrivateWithItsParentsAndAnExistingOneLeftAlone) {
  // The process id keeps parallel runs apart, and remove_all clears anything left by an earlier
  // run.
  const fs::path top = fs::temp_directory_path() / ("qel-home-" + std::to_string(::getpid()));
  fs::remove_all(top);
  const fs::path made = top / "config" / "qel";
  ASSERT_FALSE(host::makePrivateDirectory(made));
  struct stat status {};
  ASSERT_EQ(::stat(made.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  // After the mode is widened, a second call must succeed and leave the existing directory's mode
  // as it is, not reset it to 0700.
  fs::permissions(made, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_FALSE(host::makePrivateDirectory(made));
  EXPECT_EQ(fs::status(made).permissions() & fs::perms::group_read, fs::perms::group_read);

  std::ofstream(top / "file") << "x";
  EXPECT_TRUE(host::makePrivateDirectory(top / "file"));  // a file in the way is an error
  fs::remove_all(top);
}

}  // namespace
}  // namespace qel
