// Stamping an archive that loses no member (-!a with new names, -!d with a
// name that matches nothing) keeps every byte in front of the old central
// directory where it was, whatever wrote the archive; the old directory
// entries come back unchanged but for the mark. Checked with Info-ZIP,
// Python's zipfile and PKUNZIP -t.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "tools/ToolFixture.h"

namespace qel::ziptest {
namespace {

// Writes game.zip in the shape named by argv[1], in the work directory.
constexpr const char* kMakeShape = R"(
import io, os, subprocess, sys, zipfile
shape = sys.argv[1]
manual = b''.join(b'Chapter %d: nothing happens.\r\n' % i for i in range(1, 401))
for name, data in (('readme.txt', b'Read me first.\r\n'), ('docs/manual.doc', manual), ('src/util/x.c', b'int x;\n')):
    os.makedirs(os.path.dirname(name) or '.', exist_ok=True)
    open(name, 'wb').write(data)
files = ['readme.txt', 'docs', 'src']
def zip(*args, **more):
    subprocess.run(['zip', '-q', *args], check=True, **more)
if shape == 'InfoZip':
    zip('-r', 'game.zip', *files)
elif shape == 'Stored':
    zip('-r', '-0', 'game.zip', *files)
elif shape == 'EmptyFolder':
    os.makedirs('empty')
    zip('-r', 'game.zip', 'readme.txt', 'empty', 'docs')
elif shape == 'Comment':
    zip('-r', 'game.zip', *files)
    zip('-z', 'game.zip', input=b'Night Owl BBS\nfiles of the week\n')
elif shape == 'Prefix':
    zip('-r', 'inner.zip', *files)
    stub = b'MZ' + bytes(range(256)) * 16
    open('game.zip', 'wb').write(stub + open('inner.zip', 'rb').read())
    os.remove('inner.zip')
    zip('-A', 'game.zip')
elif shape == 'InfoZipStream':
    # Written to a pipe: every member's sizes follow its data.
    out = subprocess.run(['zip', '-q', '-r', '-', *files], check=True, stdout=subprocess.PIPE).stdout
    open('game.zip', 'wb').write(out)
else:
    class Unseekable(io.BytesIO):
        def seek(self, *args):
            raise OSError('not seekable')
        def seekable(self):
            return False
    out = Unseekable() if shape == 'PythonStream' else io.BytesIO()
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('README.TXT', b'Read me first.\r\n')
        if shape == 'PythonStream':
            z.writestr('MANUAL.DOC', manual)
            z.writestr('STORED.BIN', bytes(range(256)) * 8, zipfile.ZIP_STORED)
        elif shape == 'Utf8Name':
            z.writestr('Caf\u00e9/Cr\u00e8me br\u00fbl\u00e9e.txt', manual)
        elif shape == 'DecoyEnd':
            # An end record's signature in the last member's data, where
            # libzip searches for the archive's end.
            z.writestr('DECOY.BIN', b'PK\x05\x06' + bytes(18), zipfile.ZIP_STORED)
        elif shape == 'OddExtra':
            # Two bytes after the last whole extra field: libzip calls that damage.
            odd = zipfile.ZipInfo('ODD.TXT', (2001, 2, 3, 4, 5, 6))
            odd.extra = b'\x99\x99\x01\x00\x07\x01\x02'
            z.writestr(odd, b'odd\r\n')
        elif shape == 'Zip64':
            big = zipfile.ZipInfo('MANUAL.DOC', (2001, 2, 3, 4, 5, 6))
            big.compress_type = zipfile.ZIP_DEFLATED
            with z.open(big, 'w', force_zip64=True) as member:
                member.write(manual)
        else:
            raise SystemExit('unknown shape ' + shape)
    open('game.zip', 'wb').write(out.getvalue())
)";

// The archive comment, then one line per central directory entry in order:
// name, CRC, sizes, method, date, external attributes; with "exact", also the
// local header offset and the whole entry with its mark fields taken out.
constexpr const char* kCentral = R"(
import struct, sys, zipfile
path, exact = sys.argv[1], sys.argv[2] == 'exact'
data = open(path, 'rb').read()
def without_marks(extra):
    kept, at = b'', 0
    while at + 4 <= len(extra):
        kind, size = struct.unpack_from('<HH', extra, at)
        if kind != 0x4C51:
            kept += extra[at:at + 4 + size]
        at += 4 + size
    return kept + extra[at:]
with zipfile.ZipFile(path) as z:
    print('comment', z.comment.hex())
    at = z.start_dir
    for i in z.infolist():
        line = '%s %08x %d %d %d %04d-%02d-%02d %02d:%02d:%02d %08x' % (
            i.filename, i.CRC, i.compress_size, i.file_size, i.compress_type, *i.date_time, i.external_attr)
        n, m, k = struct.unpack_from('<HHH', data, at + 28)
        if exact:
            extra = without_marks(data[at + 46 + n:at + 46 + n + m])
            entry = (data[at:at + 30] + struct.pack('<H', len(extra)) + data[at + 32:at + 46 + n] + extra +
                     data[at + 46 + n + m:at + 46 + n + m + k])
            line += ' %d %s' % (i.header_offset, entry.hex())
        print(line)
        at += 46 + n + m + k
)";

// Where the mark fields (ID 0x4C51) are: "ENTRY central|local", one line each.
constexpr const char* kMarkPlaces = R"(
import struct, sys, zipfile
def marks(extra):
    found, at = 0, 0
    while at + 4 <= len(extra):
        kind, size = struct.unpack_from('<HH', extra, at)
        found += kind == 0x4C51
        at += 4 + size
    return found
with zipfile.ZipFile(sys.argv[1]) as z, open(sys.argv[1], 'rb') as f:
    for number, i in enumerate(z.infolist()):
        f.seek(i.header_offset + 26)
        n, e = struct.unpack('<HH', f.read(4))
        f.seek(i.header_offset + 30 + n)
        for where, extra in (('central', i.extra), ('local', f.read(e))):
            for _ in range(marks(extra)):
                print(number, where)
)";

constexpr const char* kAdvert = "Call Night Owl BBS!\r\nNodes 1-4 at 33600 baud.\r\nCall Night Owl BBS!\r\n";

struct Shape {
  const char* name;
  // ZIP64 archives may still be rewritten whole; so is one with bytes in
  // front of its first member, which are not carried into a stamped archive,
  // and one whose stored member is followed by a data descriptor (Python
  // writing to a pipe), which readers of the local headers cannot find the
  // end of: each local header is written anew.
  bool sameBytes;
};
void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

const Shape kShapes[] = {
    {"InfoZip", true},  {"Stored", true},   {"InfoZipStream", true}, {"PythonStream", false}, {"Prefix", false},
    {"Comment", true},  {"Utf8Name", true}, {"EmptyFolder", true},   {"Zip64", false},
};

class PkzipAddKeepsMembersTest : public ToolFixture {
 protected:
  void make(const std::string& shape) const {
    const RunResult made = python(kMakeShape, {shape});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  std::string bytes() const { return readFile(work() / "game.zip"); }
  std::size_t directoryOffset() const {
    return std::stoul(python("import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).start_dir)", {"game.zip"}).out);
  }
  std::string central(bool exact) const {
    const RunResult listed = python(kCentral, {"game.zip", exact ? "exact" : "fields"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    return listed.out;
  }
  // The first byte of [0, length) where the two differ, or length.
  static std::size_t firstDifference(const std::string& before, const std::string& after, std::size_t length) {
    if (after.size() < length) return after.size();
    return static_cast<std::size_t>(std::mismatch(before.begin(), before.begin() + length, after.begin()).first -
                                    before.begin());
  }
};

class PkzipAddShapeTest : public PkzipAddKeepsMembersTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(PkzipAddShapeTest, AddingReadsBackTheSameKeepsCommentAndDateAndVerifies) {
  ASSERT_NO_FATAL_FAILURE(make(GetParam().name));
  const struct timespec old[2] = {{981173045, 0}, {981173045, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (work() / "game.zip").c_str(), old, 0), 0);
  const std::string membersBefore = members("game.zip");
  const std::string centralBefore = central(false);
  const RunResult namesBefore = tool({"zipinfo", "-1", "game.zip"});
  ASSERT_EQ(namesBefore.status, 0) << namesBefore.out;
  put("bbs/bbsad.txt", kAdvert);

  const RunResult added = pkzip({"-!ka", "GAME.ZIP", "C:\\WORK\\BBS\\BBSAD.TXT"});
  ASSERT_EQ(added.status, 0) << added.err;

  const RunResult tested = tool({"unzip", "-t", "game.zip"});
  EXPECT_EQ(tested.status, 0) << tested.out;
  const RunResult names = tool({"zipinfo", "-1", "game.zip"});
  EXPECT_EQ(names.status, 0) << names.out;
  EXPECT_EQ(names.out, namesBefore.out + "BBSAD.TXT\n");
  const std::string membersAfter = members("game.zip");
  EXPECT_EQ(membersAfter.substr(0, membersBefore.size()), membersBefore);
  EXPECT_EQ(membersAfter.substr(membersBefore.size()).rfind("BBSAD.TXT ", 0), 0u) << membersAfter;
  EXPECT_EQ(python("import zipfile; z = zipfile.ZipFile('game.zip'); print(z.getinfo('BBSAD.TXT').compress_type, "
                   "z.read('BBSAD.TXT') == open('bbs/bbsad.txt', 'rb').read())")
                .out,
            "8 True\n");
  const std::string centralAfter = central(false);
  EXPECT_EQ(centralAfter.substr(0, centralAfter.find('\n')), centralBefore.substr(0, centralBefore.find('\n')));
  EXPECT_EQ(snapshot(work() / "game.zip").modified.tv_sec, old[0].tv_sec);

  const auto [status, line] = verdict("game.zip");
  EXPECT_EQ(status, 0) << line;
  EXPECT_EQ(line.rfind("Authentic files Verified!", 0), 0u) << line;
}

// Each form that loses no member: the bytes in front of the old directory
// stay where they were, new members start where it started, and the old
// entries come first, unchanged but for the mark.
TEST_P(PkzipAddShapeTest, StampingWithoutLosingAMemberKeepsTheBytesBeforeTheDirectory) {
  ASSERT_NO_FATAL_FAILURE(make(GetParam().name));
  put("bbs/bbsad.txt", kAdvert);
  put("ads/news.txt", "New this week: nothing.\r\n");
  const bool exact = GetParam().sameBytes;
  const std::vector<std::vector<std::string>> forms = {
      {"-!ka", "game.zip", "C:\\WORK\\BBS\\BBSAD.TXT"},
      {"-!a", "game.zip", "C:\\WORK\\ADS\\NEWS.TXT"},
      {"-!kd", "game.zip", "QEL.PRO"},
  };
  for (const auto& form : forms) {
    const std::string what = form[0] + " " + form[2];
    const std::string before = bytes();
    const std::size_t directory = directoryOffset();
    const std::string entriesBefore = central(exact);

    const RunResult stamped = pkzip(form);
    ASSERT_EQ(stamped.status, 0) << what << ": " << stamped.err;

    const std::string entriesAfter = central(exact);
    EXPECT_EQ(entriesAfter.substr(0, entriesBefore.size()), entriesBefore) << what;
    if (form[0] == "-!kd") {
      EXPECT_EQ(entriesAfter, entriesBefore) << what;
    }
    if (exact) {
      const std::string after = bytes();
      EXPECT_EQ(firstDifference(before, after, directory), directory)
          << what << ": the old directory was at " << directory << ", the archive is now " << after.size() << " bytes";
      if (form[0] != "-!kd") {
        const std::string added = form[2].substr(form[2].rfind('\\') + 1);
        EXPECT_EQ(python("import sys, zipfile; print(zipfile.ZipFile('game.zip').getinfo(sys.argv[1]).header_offset)",
                         {added})
                      .out,
                  std::to_string(directory) + "\n")
            << what;
      }
    }
    EXPECT_EQ(tool({"unzip", "-tq", "game.zip"}).status, 0) << what;
    EXPECT_EQ(verdict("game.zip").first, 0) << what;
  }
}

TEST_P(PkzipAddShapeTest, StampingTwiceLeavesOneMarkInTheFirstCentralEntry) {
  ASSERT_NO_FATAL_FAILURE(make(GetParam().name));
  put("bbs/bbsad.txt", kAdvert);
  put("ads/news.txt", "New this week: nothing.\r\n");
  ASSERT_EQ(pkzip({"-!ka", "game.zip", "C:\\WORK\\BBS\\BBSAD.TXT"}).status, 0);
  const RunResult again = pkzip({"-!ka", "game.zip", "C:\\WORK\\ADS\\NEWS.TXT"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(python(kMarkPlaces, {"game.zip"}).out, "0 central\n");
  const auto [status, line] = verdict("game.zip");
  EXPECT_EQ(status, 0) << line;
  EXPECT_EQ(line.rfind("Authentic files Verified!", 0), 0u) << line;
}

// libzip (and the OpenSSL it loads) is the largest fixed cost of a stamp
// that keeps every member where it is, which never needs it: such a stamp
// reads the archive without it, except where libzip could read the archive
// otherwise than the tools (another character set for a name, another end
// record, damage it refuses), and then loads it and has its say as before.
TEST_F(PkzipAddKeepsMembersTest, LibzipIsLoadedOnlyWhereItsReadingCouldDiffer) {
  if (tool({"strace", "-o", "/dev/null", "true"}).status != 0) GTEST_SKIP() << "strace cannot trace here";
  std::map<std::string, std::string> traced = environment;
  traced["ASAN_OPTIONS"] = "detect_leaks=0";  // the leak check cannot work under ptrace
  put("bbsad.txt", kAdvert);
  const struct {
    const char* shape;
    bool libzip;
    bool stamped;
  } cases[] = {
      {"InfoZip", false, true}, {"Stored", false, true},    {"Comment", false, true},
      {"Utf8Name", true, true}, {"DecoyEnd", true, true},   {"OddExtra", true, false},
  };
  for (const auto& item : cases) {
    std::filesystem::remove(work() / "game.zip");
    ASSERT_NO_FATAL_FAILURE(make(item.shape));
    const std::string before = bytes();
    const std::filesystem::path log = work() / "trace";
    const RunResult added = run({"strace", "-f", "-o", log.string(), "-e", "trace=openat", toolPath("PKZIP").string(),
                                 "-!ka", "game.zip", "bbsad.txt"},
                                work(), "", traced);
    EXPECT_EQ(readFile(log).find("libzip") != std::string::npos, item.libzip) << item.shape;
    if (item.stamped) {
      EXPECT_EQ(added.status, 0) << item.shape << ": " << added.err;
      EXPECT_EQ(tool({"unzip", "-tq", "game.zip"}).status, 0) << item.shape;
      EXPECT_EQ(verdict("game.zip").first, 0) << item.shape;
    } else {
      EXPECT_NE(added.status, 0) << item.shape;
      EXPECT_NE(added.err.find("damaged"), std::string::npos) << item.shape << ": " << added.err;
      EXPECT_EQ(bytes(), before) << item.shape;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PkzipAddShapeTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& shape) { return std::string(shape.param.name); });

TEST_F(PkzipAddKeepsMembersTest, TheCommentFormReplacesTheCommentAddingKept) {
  ASSERT_NO_FATAL_FAILURE(make("Comment"));
  put("bbs/bbsad.txt", kAdvert);
  const std::string comment = python("import zipfile; print(zipfile.ZipFile('game.zip').comment.decode())").out;
  ASSERT_NE(comment.find("files of the week"), std::string::npos) << comment;
  ASSERT_EQ(pkzip({"-!ka", "game.zip", "C:\\WORK\\BBS\\BBSAD.TXT"}).status, 0);
  EXPECT_EQ(python("import zipfile; print(zipfile.ZipFile('game.zip').comment.decode())").out, comment);

  const RunResult commented = pkzip({"-!z", "game.zip"}, "Fresh files from Night Owl BBS\r\n");
  ASSERT_EQ(commented.status, 0) << commented.err;
  EXPECT_EQ(python("import zipfile; print(repr(zipfile.ZipFile('game.zip').comment))").out,
            "b'Fresh files from Night Owl BBS\\r\\n'\n");
  EXPECT_EQ(tool({"unzip", "-tq", "game.zip"}).status, 0);
  const auto [status, line] = verdict("game.zip");
  EXPECT_EQ(status, 0) << line;
  EXPECT_EQ(line.rfind("Authentic files Verified!", 0), 0u) << line;
}

// Sizes that follow the data are no excuse to copy a member unread.
TEST_F(PkzipAddKeepsMembersTest, ADamagedMemberWithItsSizesAfterItsDataIsRefusedAndNothingIsLeft) {
  constexpr const char* kFlipAByte = R"(
import struct, sys, zipfile
info = zipfile.ZipFile('game.zip').getinfo(sys.argv[1])
data = bytearray(open('game.zip', 'rb').read())
assert info.flag_bits & 8 and info.compress_type == zipfile.ZIP_DEFLATED
n, e = struct.unpack_from('<HH', data, info.header_offset + 26)
data[info.header_offset + 30 + n + e + info.compress_size // 2] ^= 0x55
open('game.zip', 'wb').write(bytes(data))
)";
  const struct {
    const char* shape;
    const char* member;
  } cases[] = {{"PythonStream", "MANUAL.DOC"}, {"InfoZipStream", "docs/manual.doc"}};
  put("bbs/bbsad.txt", kAdvert);
  for (const auto& item : cases) {
    std::filesystem::remove(work() / "game.zip");
    ASSERT_NO_FATAL_FAILURE(make(item.shape));
    const RunResult flipped = python(kFlipAByte, {item.member});
    ASSERT_EQ(flipped.status, 0) << item.shape << ": " << flipped.err;
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{"-!ka", "game.zip", "C:\\WORK\\BBS\\BBSAD.TXT"},
          std::vector<std::string>{"-!kd", "game.zip", "QEL.PRO"}}) {
      const std::string what = std::string(item.shape) + ", " + form[0];
      const std::vector<std::string> before = entries(work());
      const Snapshot old = snapshot(work() / "game.zip");
      const RunResult stamped = pkzip(form);
      EXPECT_NE(stamped.status, 0) << what;
      EXPECT_NE(stamped.err.find(item.member), std::string::npos) << what << ": " << stamped.err;
      EXPECT_NE(stamped.err.find("not changed"), std::string::npos) << what << ": " << stamped.err;
      EXPECT_TRUE(snapshot(work() / "game.zip") == old) << what;
      EXPECT_EQ(entries(work()), before) << what;
    }
  }
}

// Bytes in front of the directory that no entry accounts for are not carried
// into a stamped archive: readers that walk the local headers (a streaming
// unzip) would unpack what hides there, and the mark does not cover it.
TEST_F(PkzipAddKeepsMembersTest, WhatNoEntryAccountsForIsNotCarriedIntoTheStampedArchive) {
  constexpr const char* kHideBetween = R"(
import struct, sys, zlib
def local(name, data, flags=0):
    return struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, flags, 0, 0, 0x21, zlib.crc32(data), len(data), len(data),
                       len(name), 0) + name + data
def central(name, data, offset, flags=0):
    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, flags, 0, 0, 0x21, zlib.crc32(data), len(data),
                       len(data), len(name), 0, 0, 0, 0, 0, offset) + name
readme, manual = b'Read me first.\r\n', b'Chapter 1: nothing happens.\r\n' * 40
hidden = local(b'GHOST.EXE', b'MZ listed nowhere') if sys.argv[1] == 'header' else b'GHOST.EXE in a descriptor'
flags = 8 if sys.argv[1] == 'descriptor' else 0
first = local(b'README.TXT', readme, flags)
body = first + hidden + local(b'MANUAL.DOC', manual)
directory = central(b'README.TXT', readme, 0, flags) + central(b'MANUAL.DOC', manual, len(first) + len(hidden))
open('game.zip', 'wb').write(body + directory + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 2, 2, len(directory), len(body), 0))
)";
  put("bbs/bbsad.txt", kAdvert);
  for (const char* hiding : {"header", "descriptor"}) {
    const RunResult made = python(kHideBetween, {hiding});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_NE(bytes().find("GHOST.EXE"), std::string::npos);
    const RunResult added = pkzip({"-!ka", "game.zip", "C:\\WORK\\BBS\\BBSAD.TXT"});
    ASSERT_EQ(added.status, 0) << hiding << ": " << added.err;
    EXPECT_EQ(bytes().find("GHOST.EXE"), std::string::npos) << hiding;
    EXPECT_EQ(tool({"unzip", "-t", "game.zip"}).status, 0) << hiding;
    EXPECT_EQ(verdict("game.zip").first, 0) << hiding;
  }
}

// A file deflate cannot shrink is stored, and what deflate wrote first is cut
// off: readers that look for the end record at the end of the file find it.
TEST_F(PkzipAddKeepsMembersTest, AFileDeflateCannotShrinkIsStoredWithNothingAfterTheEndRecord) {
  ASSERT_NO_FATAL_FAILURE(make("InfoZip"));
  std::string noise;
  std::uint32_t state = 2463534242u;
  for (int i = 0; i < 3000000; ++i) {  // deflate adds more than the directory takes
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;  // xorshift: incompressible
    noise.push_back(static_cast<char>(state));
  }
  put("bbs/noise.bin", noise);
  const RunResult added = pkzip({"-!ka", "game.zip", "C:\\WORK\\BBS\\NOISE.BIN"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(python("import zipfile; z = zipfile.ZipFile('game.zip'); i = z.getinfo('NOISE.BIN'); "
                   "print(i.compress_type, i.compress_size == i.file_size, z.read('NOISE.BIN') == open('bbs/noise.bin', 'rb').read())")
                .out,
            "0 True True\n");
  const std::string archive = bytes();
  ASSERT_GE(archive.size(), 22u);
  EXPECT_EQ(archive.substr(archive.size() - 22, 4), std::string("PK\x05\x06", 4));
  EXPECT_EQ(tool({"unzip", "-t", "game.zip"}).status, 0);
  EXPECT_EQ(verdict("game.zip").first, 0);
}

}  // namespace
}  // namespace qel::ziptest
