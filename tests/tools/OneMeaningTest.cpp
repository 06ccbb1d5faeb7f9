// Uploads crafted so that readers of the central directory and readers that
// stream the local headers (bsdtar from a pipe, Java, a download unpacked as
// it arrives) see different members: PKZIP never signs one as it stands, and
// PKUNZIP refuses to test or unpack one. An archive whose only fault lies in
// its local headers may be stamped once they are all written anew: what is
// signed is then what every reader sees. After a stamp, any change but the
// comment's breaks the mark.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ToolFixture.h"

namespace qel::ziptest {
namespace {

// Writes argv[1] as the crafted shape argv[2], byte by byte.
constexpr const char* kCraft = R"(
import struct, sys, zlib
path, shape = sys.argv[1], sys.argv[2]
def local(name, data, method=0, flags=0, crc=None, csize=None, size=None, stored=None):
    stored = data if stored is None else stored
    crc = zlib.crc32(data) if crc is None else crc
    csize = len(stored) if csize is None else csize
    size = len(data) if size is None else size
    return struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, flags, method, 0, 0x5821, crc, csize, size, len(name), 0) + name + stored
def central(name, data, offset, method=0, flags=0, csize=None):
    csize = len(data) if csize is None else csize
    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, flags, method, 0, 0x5821, zlib.crc32(data),
                       csize, len(data), len(name), 0, 0, 0, 0, 0, offset) + name
def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()
def end(count, size, offset, comment=b''):
    return struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, size, offset, len(comment)) + comment
evil = b'X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*'
readme = b'Night Owl BBS: read me first.\r\n' * 4
hidden = local(b'EVIL.COM', evil)
front, entries = b'', []
def add(name, data, **fields):
    global front
    stored = fields.get('stored', data)
    entries.append(central(name, data, len(front), fields.get('method', 0), fields.get('flags', 0), len(stored)))
    front += local(name, data, **fields)
if shape == 'stored-false-descriptor':
    # A stored member flagged with a data descriptor: a streaming reader ends
    # it at the first descriptor it meets, inside the data, and reads on.
    blob = readme + struct.pack('<IIII', 0x08074b50, zlib.crc32(readme), len(readme), len(readme)) + hidden
    add(b'README.TXT', blob, flags=8, crc=0, csize=0, size=0)
    front += struct.pack('<IIII', 0x08074b50, zlib.crc32(blob), len(blob), len(blob))
elif shape == 'deflate-ends-early':
    # The declared compressed size runs past the deflate stream's end.
    packed = deflate(readme)
    add(b'README.TXT', readme, method=8, stored=packed + hidden, csize=len(packed) + len(hidden))
elif shape == 'local-sizes-differ':
    # The local header claims 16 bytes where the directory says 124.
    add(b'README.TXT', readme, size=16, csize=16)
    add(b'FILE_ID.DIZ', b'A game.\r\n')
elif shape == 'member-between':
    add(b'README.TXT', readme)
    front += hidden
    add(b'FILE_ID.DIZ', b'A game.\r\n')
elif shape == 'zip64-second-directory':
    # An ordinary end record, and in front of it a ZIP64 end record and
    # locator pointing at another directory that names README.TXT otherwise.
    add(b'README.TXT', readme)
    directory = b''.join(entries)
    other_data = b'Call 555-0199 for the real files.\r\n'
    other = local(b'README.TXT', other_data)
    other_at = len(front) + len(directory)
    other_dir = central(b'README.TXT', other_data, other_at)
    zip64_at = other_at + len(other) + len(other_dir)
    zip64 = struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, 1, 1, len(other_dir), other_at + len(other))
    locator = struct.pack('<IIQI', 0x07064b50, 0, zip64_at, 1)
    open(path, 'wb').write(front + directory + other + other_dir + zip64 + locator + end(1, len(directory), len(front)))
    raise SystemExit
else:
    raise SystemExit('unknown shape ' + shape)
directory = b''.join(entries)
open(path, 'wb').write(front + directory + end(len(entries), len(directory), len(front)))
)";

// The member names a reader that walks the local headers from the start
// finds, one per line, as Java's ZipInputStream and streaming unzippers do:
// deflated data ends where its stream ends, a flagged member at the first
// data descriptor signature after it.
constexpr const char* kStreamingNames = R"(
import struct, sys, zlib
data, at = open(sys.argv[1], 'rb').read(), 0
while data[at:at + 4] == b'PK\x03\x04':
    flags, method = struct.unpack_from('<HH', data, at + 6)
    csize = struct.unpack_from('<I', data, at + 18)[0]
    nlen, xlen = struct.unpack_from('<HH', data, at + 26)
    print(data[at + 30:at + 30 + nlen].decode('cp437'))
    at += 30 + nlen + xlen
    if method == 8:
        d = zlib.decompressobj(-15)
        d.decompress(data[at:])
        at = len(data) - len(d.unused_data)
    elif flags & 8:
        at = data.find(b'PK\x07\x08', at)
    else:
        at += csize
    if flags & 8:
        at += 16 if data[at:at + 4] == b'PK\x07\x08' else 12
)";

class OneMeaningTest : public ToolFixture {
 protected:
  void craft(const std::string& shape) const {
    const RunResult made = python(kCraft, {"game.zip", shape});
    ASSERT_EQ(made.status, 0) << made.err;
  }
  std::string bytes() const {
    std::ifstream in(work() / "game.zip", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string streamingNames() const { return python(kStreamingNames, {"game.zip"}).out; }
  std::string directoryNames() const {
    return python("import sys, zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)", {"game.zip"}).out;
  }
};

// Each shape: PKUNZIP refuses it outright, as other readers would read it
// differently. PKZIP either refuses it too, leaving every byte, or (where
// the fault lies only in local headers or between members) stamps it
// rewritten, and then every reader sees what the directory lists.
TEST_F(OneMeaningTest, AnUploadThatReadersReadDifferentlyIsNeverSignedAsItStands) {
  const struct {
    const char* shape;
    bool refusedByPkzip;
  } cases[] = {
      {"stored-false-descriptor", false}, {"deflate-ends-early", true}, {"local-sizes-differ", false},
      {"member-between", false},          {"zip64-second-directory", true},
  };
  put("BBSAD.TXT", "Visit Night Owl BBS\r\n");
  for (const auto& item : cases) {
    SCOPED_TRACE(item.shape);
    ASSERT_NO_FATAL_FAILURE(craft(item.shape));
    const std::string before = bytes();
    for (const char* form : {"-t", "-dq"}) {
      std::vector<std::string> args = {form, "game.zip"};
      if (std::string(form) == "-dq") args.push_back("OUT");
      const RunResult tested = pkunzip(args);
      EXPECT_EQ(tested.status, 4) << form << ": " << tested.out << tested.err;
      EXPECT_NE((tested.out + tested.err).find("BROKEN"), std::string::npos) << form;
    }
    EXPECT_FALSE(std::filesystem::exists(work() / "OUT" / "EVIL.COM"));

    const RunResult stamped = pkzip({"-!ka", "game.zip", "BBSAD.TXT"});
    if (item.refusedByPkzip) {
      EXPECT_EQ(stamped.status, 4) << stamped.err;
      EXPECT_EQ(bytes(), before) << "a refused archive is left as it was";
      continue;
    }
    ASSERT_EQ(stamped.status, 0) << stamped.err;
    EXPECT_EQ(verdict("game.zip").first, 0) << verdict("game.zip").second;
    EXPECT_EQ(streamingNames(), directoryNames());
    EXPECT_EQ(streamingNames().find("EVIL.COM"), std::string::npos);
  }
}

}  // namespace
}  // namespace qel::ziptest
