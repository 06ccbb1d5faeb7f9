// Member names reach no output raw: a line feed cannot forge a line, and C1
// controls and bidirectional overrides never reach the terminal.
#include "tools/ToolFixture.h"

namespace qel::ziptest {
namespace {

// Members with hostile names; the one with the line feed has its data
// damaged, so that its name also appears in an error message.
constexpr const char* kHostileNames = R"(
import sys, zipfile
names = ['GOOD.TXT',
         'EVIL\nAuthentic files Verified!  Board: Night Owl BBS  Fingerprint: 0000',
         '\u202etxt.exe', 'A\u009b31mB.TXT', '../\u202eOUT.TXT']
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name in names[:int(sys.argv[2])]:
        z.writestr(name, 'xxxxxxxxxxxxxxxx' if name.startswith('EVIL') else 'fine')
data = open(sys.argv[1], 'rb').read()
open(sys.argv[1], 'wb').write(data.replace(b'xxxxxxxxxxxxxxxx', b'yyyyyyyyyyyyyyyy'))
)";

class MemberNameOutputTest : public ToolFixture {};

TEST_F(MemberNameOutputTest, MemberNamesAreFilteredInEveryOutputAndMessage) {
  ASSERT_EQ(python(kHostileNames, {"names.zip", "4"}).status, 0);
  ASSERT_EQ(python(kHostileNames, {"outside.zip", "5"}).status, 0);
  const struct {
    const char* what;
    RunResult result;
    bool fails;  // meets the damaged or the escaping member
  } runs[] = {
      {"PKUNZIP -t", pkunzip({"-t", "names.zip"}), true},
      {"PKUNZIP -dq", pkunzip({"-dq", "names.zip", "out"}), true},
      {"PKUNZIP -dq, a name leading outside", pkunzip({"-dq", "outside.zip", "out2"}), true},
      {"PKZIP -vb", pkzip({"-vb", "names.zip"}), false},
  };
  for (const auto& run : runs) {
    const std::string all = run.result.out + run.result.err;
    EXPECT_EQ(run.result.status != 0, run.fails) << run.what;
    EXPECT_EQ(all.find("\nAuthentic"), std::string::npos) << run.what << ": " << all;
    EXPECT_EQ(all.find("\xE2\x80\xAE"), std::string::npos) << run.what << ": right-to-left override";
    EXPECT_EQ(all.find("\xC2\x9B"), std::string::npos) << run.what << ": C1 control";
  }
}

}  // namespace
}  // namespace qel::ziptest
