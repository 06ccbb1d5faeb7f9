// The shared fixture of the tool tests.
#include "tools/ToolFixture.h"

#include "toolkit/dos/Drives.h"

namespace qel::ziptest {

namespace {

// For each member, the script reads the 30-byte local header, unpacks the little-endian name and
// extra-field lengths from offsets 26–29, and skips past them to the stored bytes. It prints the
// name, size, CRC and time, then the first 16 hex digits of the SHA-256 of the contents and of the
// stored bytes.
constexpr const char* kMembersScript = R"(
import hashlib, struct, sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path) as z, open(path, 'rb') as f:
    for i in z.infolist():
        f.seek(i.header_offset)
        h = f.read(30)
        n, e = struct.unpack('<HH', h[26:30])
        f.seek(i.header_offset + 30 + n + e)
        stored = hashlib.sha256(f.read(i.compress_size)).hexdigest()[:16]
        data = hashlib.sha256(z.read(i)).hexdigest()[:16]
        print(i.filename, i.file_size, i.CRC, '%04d-%02d-%02d %02d:%02d:%02d' % i.date_time, data, stored)
)";

}  // namespace

// Makes the work and key directories. The environment points the key at keyFile(), sets a board
// name, maps drive C to the scratch directory and sets TZ to UTC, so the tools run in a fixed time
// zone.
ToolFixture::ToolFixture() {
  std::filesystem::create_directories(work());
  std::filesystem::create_directories(keyFile().parent_path());
  environment = {{"QEL_SIGNING_KEY", keyFile().string()},
                 {"QEL_BOARD_NAME", "Night Owl BBS"},
                 {"QEL_DRIVES", "C=" + scratch_.path().string()},
                 {"TZ", "UTC"}};
}

std::string ToolFixture::dosPathOf(const std::filesystem::path& host) const {
  // This uses the same single C mapping as the QEL_DRIVES value the constructor sets, so the DOS
  // path matches what the tools see.
  return dos::Drives(dos::Drives::DriveMap{{'C', scratch_.path()}}).dosPathOf(host);
}

RunResult ToolFixture::pkzip(const std::vector<std::string>& args, const std::string& input) const {
  std::vector<std::string> argv{toolPath("PKZIP").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  // Every tool runs in the work directory with the fixture's environment as it stands at call
  // time, so a change a test makes to environment applies to every later run.
  return run(argv, work(), input, environment);
}

RunResult ToolFixture::pkunzip(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{toolPath("PKUNZIP").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, work(), "", environment);
}

RunResult ToolFixture::tool(const std::vector<std::string>& argv, const std::string& input) const {
  return run(argv, work(), input, environment);
}

RunResult ToolFixture::python(const std::string& script, const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  return tool(argv);
}

void ToolFixture::put(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path path = work() / name;
  std::filesystem::create_directories(path.parent_path());
  writeFile(path, bytes);
}

void ToolFixture::infoZip(const std::string& archive, const std::vector<std::string>& names) const {
  std::vector<std::string> argv{"zip", "-q", "-r", archive};
  argv.insert(argv.end(), names.begin(), names.end());
  const RunResult made = tool(argv);
  // ASSERT_EQ here ends only this helper on failure; the calling test goes on.
  ASSERT_EQ(made.status, 0) << made.err;
}

std::string ToolFixture::members(const std::string& archive) const {
  const RunResult listed = python(kMembersScript, {archive});
  // EXPECT_EQ records a failed listing but still returns its output.
  EXPECT_EQ(listed.status, 0) << listed.err;
  return listed.out;
}

std::pair<int, std::string> ToolFixture::verdict(const std::string& archive) const {
  const RunResult tested = pkunzip({"-t", archive});
  // Trailing newlines are stripped first, so the last non-empty line is taken. Text with no
  // newline is returned whole.
  std::string text = tested.out + tested.err;  // a refused archive is told on standard error
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const auto lastBreak = text.rfind('\n');
  return {tested.status, lastBreak == std::string::npos ? text : text.substr(lastBreak + 1)};
}

}  // namespace qel::ziptest
