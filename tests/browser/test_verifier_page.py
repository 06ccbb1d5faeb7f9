"""The verifier page (web/verify.html) in a real headless Chromium: each
archive is stamped by the shipped PKZIP (old marks by the helper that makes
them as PKZIP once did), tampered with here, picked in the page's file input,
and the page's verdict is read back and set beside PKUNZIP -t's.

    test_verifier_page.py BUILD_DIR SOURCE_DIR
"""

import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.dont_write_bytecode = True  # nothing written into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "differential"))
import webdriver  # noqa: E402
import corpus  # noqa: E402  (the differential test's crafted, ordinary and mutated archives)
import test_tamper  # noqa: E402

BUILD = SOURCE = PAGE = None
BOARD = "Café Night Owl"  # é is CP437 0x82 in the mark


class Work:
    """A scratch directory, drive C:, with its own signing key."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="qel-verifier-")
        os.makedirs(os.path.join(self.dir, "key"))
        self.env = dict(os.environ, QEL_SIGNING_KEY=self.key(), QEL_BOARD_NAME=BOARD, QEL_DRIVES="C=" + self.dir,
                        TZ="UTC", QEL_HOME=self.dir)

    def key(self, name="QELMARK.KEY"):
        return os.path.join(self.dir, "key", name)

    def path(self, name):
        return os.path.join(self.dir, name)

    def run(self, argv, stdin=b"", key=None, board=BOARD):
        env = dict(self.env, QEL_SIGNING_KEY=key or self.key(), QEL_BOARD_NAME=board)
        return subprocess.run(argv, cwd=self.dir, input=stdin, env=env, capture_output=True)

    def pkzip(self, *args, stdin=b"", key=None, board=BOARD):
        done = self.run([os.path.join(BUILD, "tools", "PKZIP"), *args], stdin, key, board)
        assert done.returncode == 0, done.stderr.decode(errors="replace")
        return done.stdout.decode(errors="replace")

    def pkunzip(self, name):
        """PKUNZIP -t's verdict as one of the page's states, and its words."""
        done = self.run([os.path.join(BUILD, "tools", "PKUNZIP"), "-t", self.path(name)])
        out, err = done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")
        state = {0: "verified", 3: "unsigned", 1: "broken"}.get(done.returncode)
        if done.returncode == 4:
            # A mark judged and found broken says so on standard output; an
            # archive refused before any mark is judged, on standard error.
            # A damaged archive that holds a mark tests as a broken mark too.
            state = "broken" if "Authenticity mark BROKEN" in out or "; its authenticity mark is BROKEN" in err else "refused"
        return state, (out + err).strip()

    def zipped(self, name, files, options=("-q",)):
        """Info-ZIP's archive of files {name (str or bytes): contents}."""
        folder = self.path(name + ".files")
        os.makedirs(folder)
        names = []
        for member, contents in files.items():
            raw = member.encode() if isinstance(member, str) else member
            with open(os.path.join(folder.encode(), raw), "wb") as f:
                f.write(contents)
            names.append(raw)
        done = subprocess.run([b"zip", *[o.encode() for o in options], os.path.join(self.dir, name).encode(), *names],
                              cwd=folder, capture_output=True)
        assert done.returncode == 0, done.stderr
        return self.path(name)

    def stamped(self, name, files, key=None, board=BOARD):
        self.zipped(name, files)
        self.pkzip("-!d", self.path(name), "QEL.PRO", key=key, board=board)
        return self.path(name)

    def old_mark(self, version, name, files):
        self.zipped(name, files)
        done = self.run([os.path.join(BUILD, "test-helpers", "qel_old_mark"), str(version), self.path(name)])
        assert done.returncode == 0, done.stderr
        return self.path(name)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


GAME = {"readme.txt": b"Read me first.\r\n", "game.exe": b"MZ" + b"g" * 3000}


# ---------- reading and changing archives' bytes ----------

def read(path):
    with open(path, "rb") as f:
        return bytearray(f.read())


def write(path, data):
    with open(path, "wb") as f:
        f.write(bytes(data))


def entries(data):
    """Directory entries: name, where the entry and its local header start,
    the method, and the mark version when the entry carries a mark."""
    end = data.rfind(b"PK\x05\x06")
    count, _, offset = struct.unpack_from("<HII", data, end + 10)
    found, at = [], offset
    for _ in range(count):
        method, = struct.unpack_from("<H", data, at + 10)
        n, e, c = struct.unpack_from("<HHH", data, at + 28)
        local, = struct.unpack_from("<I", data, at + 42)
        extra = data[at + 46 + n:at + 46 + n + e]
        version = None
        i = 0
        while i + 4 <= len(extra):
            fid, length = struct.unpack_from("<HH", extra, i)
            if fid == 0x4C51:
                version = extra[i + 8]
            i += 4 + length
        found.append({"name": bytes(data[at + 46:at + 46 + n]), "at": at, "local": local, "method": method,
                      "version": version, "extra_at": at + 46 + n})
        at += 46 + n + e + c
    return found


def mark_version(path):
    return entries(read(path))[0]["version"]


def local_extra_fields(data, local):
    n, e = struct.unpack_from("<HH", data, local + 26)
    at, fields = local + 30 + n, {}
    while at < local + 30 + n + e:
        fid, length = struct.unpack_from("<HH", data, at)
        fields[fid] = at + 4
        at += 4 + length
    return fields


def edit_local_header(path):
    """A byte of the first member's local extended timestamp (Info-ZIP's UT
    field, which only the local header carries in full) changed."""
    data = read(path)
    first = min(entries(data), key=lambda entry: entry["local"])
    at = local_extra_fields(data, first["local"])[0x5455]
    data[at + 1] ^= 0x01
    write(path, data)


def rewrite_member(path):
    """readme.txt given other contents of the same length, its CRC fixed in
    both headers: a consistent archive, but not the one signed."""
    data = bytes(read(path))
    old, new = GAME["readme.txt"], b"Read me LAST!!\r\n"
    before, after = struct.pack("<I", zlib.crc32(old)), struct.pack("<I", zlib.crc32(new))
    assert data.count(old) == 1 and data.count(before) == 2
    write(path, data.replace(old, new).replace(before, after))


def flip_data_byte(path):
    data = read(path)
    at = data.find(b"Read me first")
    data[at] ^= 0x20
    write(path, data)


def rename_member(path):
    """readme.txt called readme.bat in both its headers."""
    data = bytes(read(path))
    assert data.count(b"readme.txt") == 2
    write(path, data.replace(b"readme.txt", b"readme.bat"))


def rename_in_directory(path):
    data = read(path)
    entry = next(e for e in entries(data) if e["name"] == b"readme.txt")
    data[entry["at"] + 46 + 7:entry["at"] + 46 + 10] = b"bat"
    write(path, data)


def local_method(path):
    """The deflated game.exe says it is stored in its local header only."""
    data = read(path)
    entry = next(e for e in entries(data) if e["name"] == b"game.exe")
    assert entry["method"] == 8
    struct.pack_into("<H", data, entry["local"] + 8, 0)
    write(path, data)


def deflate_ends_early(path):
    """One byte more after game.exe's deflate stream (the last member's),
    counted in its compressed size in both headers: the stream ends before
    the size says."""
    data = read(path)
    entry = next(e for e in entries(data) if e["name"] == b"game.exe")
    assert entry["method"] == 8 and entry["local"] == max(e["local"] for e in entries(data))
    n, x = struct.unpack_from("<HH", data, entry["local"] + 26)
    size, = struct.unpack_from("<I", data, entry["local"] + 18)
    end = entry["local"] + 30 + n + x + size
    for at in (entry["local"] + 18, entry["at"] + 20):
        struct.pack_into("<I", data, at, size + 1)
    data[end:end] = b"\0"
    record = data.rfind(b"PK\x05\x06")
    struct.pack_into("<I", data, record + 16, struct.unpack_from("<I", data, record + 16)[0] + 1)
    write(path, data)


def local_version_needed(path):
    """readme.txt's local header states another version needed."""
    data = read(path)
    entry = next(e for e in entries(data) if e["name"] == b"readme.txt")
    data[entry["local"] + 4] += 1
    write(path, data)


def bytes_before_end_record(path):
    """Four bytes between the directory and the end record."""
    data = read(path)
    record = data.rfind(b"PK\x05\x06")
    data[record:record] = b"junk"
    write(path, data)


def several_disks(path):
    data = read(path)
    struct.pack_into("<H", data, data.rfind(b"PK\x05\x06") + 4, 1)
    write(path, data)


def stub_in_front(path):
    """A self-extractor's stub in front of the first member, the offsets
    moved by Info-ZIP's zip -A."""
    write(path, b"MZ stub " * 8 + read(path))
    done = subprocess.run(["zip", "-q", "-A", path], capture_output=True)
    assert done.returncode == 0, done.stderr


def flip_stated_front(path):
    """A byte of the front digest the mark states changed: the field's data
    is blanked in the tail digest, and the signature covers the front digest
    as computed, so only a check that the two are equal sees it."""
    data = read(path)
    first = entries(data)[0]
    at = data.find(b"QELM", first["extra_at"])
    data[at + 62 + data[at + 61] + 5] ^= 0x01
    write(path, data)


def flip_signature(path):
    """The mark's last byte (its signature's) changed."""
    data = read(path)
    first = entries(data)[0]
    at = data.find(b"QELM", first["extra_at"])
    length, = struct.unpack_from("<H", data, at - 2)
    data[at + length - 1] ^= 0x01
    write(path, data)


def append_bytes(path):
    with open(path, "ab") as f:
        f.write(b"tail")


def cut_end(path):
    data = read(path)
    write(path, data[:-8])


def make_link(path):
    """readme.txt made a symbolic link in the directory (Unix mode 0120777)."""
    data = read(path)
    entry = next(e for e in entries(data) if e["name"] == b"readme.txt")
    data[entry["at"] + 5] = 3
    struct.pack_into("<I", data, entry["at"] + 38, 0o120777 << 16)
    write(path, data)


def forge_end_record(payload):
    """A second archive, or a bare record signature, hidden in the comment."""
    def forge(path):
        data = read(path)
        assert data[-22:-18] == b"PK\x05\x06" and data[-2:] == b"\0\0"
        base = len(data)
        if payload == "archive":
            name, body = b"README.TXT", b"forged\r\n"
            crc = zlib.crc32(body)
            local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0, crc, len(body), len(body), len(name), 0)
            local += name + body
            central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, 0, crc, len(body), len(body),
                                  len(name), 0, 0, 0, 0, 0, base) + name
            end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), base + len(local), 0)
            comment = local + central + end + b"tail"
        else:
            comment = b"Welcome " + bytes.fromhex(payload) + b" to the board"
        write(path, data[:-2] + struct.pack("<H", len(comment)) + comment)
    return forge


def comment_by_infozip(work):
    def change(path):
        done = subprocess.run(["zip", "-q", "-z", path], input=b"Call Night Owl at 9600 baud\n", capture_output=True)
        assert done.returncode == 0, done.stderr
    return change


def unicode_path_rename(work, name):
    """READ.TXT renamed READ.BAT in both headers, with a Unicode Path field
    (0x7075) that still calls it READ.TXT for the readers that know it."""
    path = work.path(name)
    field = b"\x01" + struct.pack("<I", zlib.crc32(b"READ.TXT")) + b"READ.TXT"
    script = ("import struct, sys, zipfile\n"
              "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
              "    info = zipfile.ZipInfo('READ.TXT')\n"
              "    info.extra = bytes.fromhex(sys.argv[2])\n"
              "    z.writestr(info, 'Read me first.\\r\\n')\n"
              "    z.writestr('GAME.EXE', 'MZ' + 'x' * 100)\n")
    placeholder = struct.pack("<HH", 0x9999, len(field)) + field
    subprocess.run([sys.executable, "-c", script, path, placeholder.hex()], check=True)
    work.pkzip("-!d", path, "QEL.PRO")
    data = bytes(read(path))
    assert data.count(placeholder) == 2
    renamed = b"\x01" + struct.pack("<I", zlib.crc32(b"READ.BAT")) + b"READ.TXT"
    data = data.replace(placeholder, b"@FIELD@").replace(b"READ.TXT", b"READ.BAT")
    write(path, data.replace(b"@FIELD@", struct.pack("<HH", 0x7075, len(renamed)) + renamed))
    return path


def piped_zipfile(work, name):
    """Python's zipfile writing a stored member to a pipe: sizes and CRC in
    a data descriptor after it, which streaming readers cannot find."""
    path = work.path(name)
    script = ("import sys, zipfile\n"
              "with zipfile.ZipFile(sys.stdout.buffer, 'w') as z:\n"
              "    z.writestr('READ.TXT', 'Read me first.\\r\\n')\n")
    with open(path, "wb") as out:
        subprocess.run("%s -c \"%s\" | cat" % (sys.executable, script), shell=True, stdout=out, check=True)
    return path


def piped_infozip(work, name):
    """Info-ZIP writing to a pipe (deflated, sizes in data descriptors),
    then stamped."""
    folder = work.path(name + ".files")
    os.makedirs(folder)
    for member, contents in GAME.items():
        with open(os.path.join(folder, member), "wb") as f:
            f.write(contents)
    with open(work.path(name), "wb") as out:
        subprocess.run("zip -q - readme.txt game.exe | cat", shell=True, cwd=folder, stdout=out, check=True)
    work.pkzip("-!d", work.path(name), "QEL.PRO")
    return work.path(name)


class VerifierPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.environ["TZ"] = "UTC"  # the page shows the signing time in the browser's zone, PKUNZIP in its own
        cls.browser = webdriver.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def setUp(self):
        self.work = Work()
        self.addCleanup(self.work.close)
        self.newest = mark_version(self.work.stamped("probe.zip", GAME))
        self.fingerprint = re.search(r"Fingerprint: (.*)", self.work.pkzip("-!f")).group(1).strip()

    def page(self, path, page=None, query=""):
        return webdriver.check(self.browser, page or PAGE, path, query)

    def tampered(self, name, change, files=GAME):
        path = self.work.stamped(name, files)
        change(path)
        return path

    def test_a_mark_of_the_newest_version_verifies_with_the_board_fingerprint_and_time(self):
        files = {b"CAF\x90.TXT": b"CP437 name\r\n", "readme.txt": GAME["readme.txt"],
                 "big.dat": os.urandom(30 << 20).hex().encode()}  # 60 MB, deflated
        path = self.work.stamped("big.zip", files)
        state, words = self.work.pkunzip(path)
        self.assertEqual(state, "verified", words)
        seen = self.page(path)
        self.assertEqual(seen["state"], "verified", seen)
        self.assertEqual(seen["board"], BOARD)
        self.assertEqual(seen["fingerprint"], self.fingerprint)
        self.assertIn("Signed: " + seen["signed"], words)
        print("\n60 MB member: the page took %.2f s" % seen["seconds"], file=sys.stderr)
        # A version 3 mark makes the page inflate and hash the 60 MB itself:
        # long enough to show its progress.
        old = self.work.old_mark(3, "big3.zip", files)
        self.browser.open(PAGE)
        webdriver.watch_shown(self.browser, "#progress")
        self.browser.pick("#archive", old)
        seen = webdriver.verdict(self.browser, watch="#progress")
        self.assertEqual(seen["state"], "verified", seen)
        self.assertTrue(seen["watched"], "no progress shown in %.2f s" % seen["seconds"])
        print("the same with a version 3 mark: %.2f s" % seen["seconds"], file=sys.stderr)

    def test_marks_of_every_older_version_verify(self):
        for version in range(1, self.newest):
            with self.subTest(version=version):
                path = self.work.old_mark(version, "v%d.zip" % version, {**GAME, b"CAF\x90.TXT": b"x" * 500})
                self.assertEqual(mark_version(path), version)
                seen = self.page(path)
                self.assertEqual((seen["state"], seen["board"], seen["fingerprint"]), ("verified", BOARD, self.fingerprint), seen)

    def test_each_change_gets_the_verdict_it_deserves(self):
        cases = [
            # what, change, state expected of the page
            ("local header edited after stamping", edit_local_header, "broken"),
            ("a member's data changed, its CRC fixed", rewrite_member, "broken"),
            ("a member renamed in both its headers", rename_member, "broken"),
            ("a name changed in the directory", rename_in_directory, "broken"),  # damaged: it disagrees with its header
            ("a local header's method changed", local_method, "broken"),  # damaged, as PKUNZIP says
            ("a local header's version needed changed", local_version_needed, "refused"),
            ("the comment changed by Info-ZIP", comment_by_infozip(self.work), "verified"),
            ("a second end record in the comment", forge_end_record("archive"), "refused"),
        ]
        for what, change, expected in cases:
            with self.subTest(what):
                path = self.tampered(what.replace(" ", "_")[:20] + ".zip", change)
                seen = self.page(path)
                self.assertEqual(seen["state"], expected, seen)
                self.assertEqual(seen["state"], self.work.pkunzip(path)[0], seen)
        unsigned = self.page(self.work.zipped("plain.zip", GAME))
        self.assertEqual(unsigned["state"], "unsigned", unsigned)
        # A byte outside the comment changed, so BROKEN. PKUNZIP -t still
        # says Verified here: it does not compare the stated front digest
        # with the one it computes (found by the differential mutants).
        stated = self.page(self.tampered("stated.zip", flip_stated_front))
        self.assertEqual(stated["state"], "broken", stated)

    def test_version_five_marks_made_from_the_written_format_verify_and_break_as_it_says(self):
        # Made by the helper from the format's definition, apart from PKZIP's
        # code; a stored member of 2.5 MiB spans three of the front's chunks.
        files = {"noise.bin": os.urandom(5 << 19), **GAME}
        cases = [
            ("untouched", None, "verified"),
            ("the comment changed by Info-ZIP", comment_by_infozip(self.work), "verified"),
            ("local header edited", edit_local_header, "broken"),
            ("a member's data changed, its CRC fixed", rewrite_member, "broken"),
            ("bytes after the comment (the comment's)", append_bytes, "verified"),
            ("signature flipped", flip_signature, "broken"),
            # Not inflated while the mark holds: read through once it does not.
            ("a deflate stream ends early", deflate_ends_early, "refused"),
            ("a data byte flipped", flip_data_byte, "broken"),
        ]
        for number, (what, change, expected) in enumerate(cases):
            with self.subTest(what):
                path = self.work.old_mark(5, "five%d.zip" % number, files)
                if change:
                    change(path)
                seen = self.page(path)
                self.assertEqual(seen["state"], expected, seen)
                self.assertEqual(seen["state"], self.work.pkunzip(path)[0], seen)

    def test_the_boards_own_page_tells_its_own_key_from_any_other(self):
        board_page = self.work.path("board.html")
        self.work.pkzip("-!f", "--page", board_page)
        own = self.work.stamped("own.zip", GAME)
        # Another board that takes this board's name: only its key differs.
        other = self.work.stamped("other.zip", GAME, key=self.work.key("OTHER.KEY"))
        seen = self.page(own, board_page)
        self.assertEqual(seen["state"], "verified", seen)
        self.assertIn("signed by " + BOARD, seen["text"])
        seen = self.page(other, board_page)
        self.assertEqual(seen["state"], "other-key", seen)
        self.assertIn("different key", seen["text"])
        self.assertNotEqual(seen["fingerprint"], self.fingerprint)
        self.assertEqual(self.page(self.work.zipped("plain.zip", GAME), board_page)["state"], "unsigned")
        # A name that could end the script's string, or the script, is data.
        tricky = 'Owl "</script><b>" \\ é'
        self.work.run([os.path.join(BUILD, "tools", "PKZIP"), "-!f", "--page", board_page], board=tricky)
        self.browser.open(board_page)
        self.assertEqual(self.browser.script("return QEL_BOARD.name"), tricky)
        self.assertIn(tricky, self.browser.text("#expected"))
        # Dropped on the page instead of picked: the file the input holds,
        # handed over in a drop event.
        self.browser.open(board_page)
        self.browser.pick("#archive", other)
        webdriver.verdict(self.browser)
        self.browser.script("""
            const file = document.getElementById('archive').files[0];
            const transfer = new DataTransfer();
            transfer.items.add(file);
            document.getElementById('verdict').dataset.state = '';
            document.getElementById('drop').dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));""")
        self.assertEqual(webdriver.verdict(self.browser)["state"], "other-key")

    def test_the_page_and_pkunzip_agree_on_every_crafted_and_tampered_archive(self):
        w = self.work
        corpus = {
            "newest": lambda: w.stamped("newest.zip", GAME),
            "unsigned": lambda: w.zipped("unsigned.zip", GAME),
            "stored only": lambda: w.stamped("stored.zip", {"a.txt": b"a", "b.txt": b""}),
            "an empty member": lambda: w.stamped("empty.zip", {"empty.txt": b"", "readme.txt": GAME["readme.txt"]}),
            "comment by Info-ZIP": lambda: self.tampered("comment.zip", comment_by_infozip(w)),
            "data byte flipped": lambda: self.tampered("flip.zip", flip_data_byte),
            "member rewritten": lambda: self.tampered("rewrite.zip", rewrite_member),
            "renamed in both headers": lambda: self.tampered("rename.zip", rename_member),
            "renamed in the directory only": lambda: self.tampered("dirname.zip", rename_in_directory),
            "local method": lambda: self.tampered("method.zip", local_method),
            "deflate stream ends early": lambda: self.tampered("early.zip", deflate_ends_early),
            "local version needed": lambda: self.tampered("version.zip", local_version_needed),
            "bytes before the end record": lambda: self.tampered("gap.zip", bytes_before_end_record),
            "several disks": lambda: self.tampered("disks.zip", several_disks),
            "a stub in front": lambda: self.tampered("stub.zip", stub_in_front),
            "stored with a data descriptor (zipfile to a pipe)": lambda: piped_zipfile(w, "piped.zip"),
            "Info-ZIP to a pipe, stamped": lambda: piped_infozip(w, "streamed.zip"),
            "local header edited": lambda: self.tampered("local.zip", edit_local_header),
            "signature flipped": lambda: self.tampered("signature.zip", flip_signature),
            "made a link": lambda: self.tampered("link.zip", make_link),
            "bytes after the comment": lambda: self.tampered("after.zip", append_bytes),
            "end cut off": lambda: self.tampered("cut.zip", cut_end),
            "archive in the comment": lambda: self.tampered("forged.zip", forge_end_record("archive")),
            "end record signature in the comment": lambda: self.tampered("sig1.zip", forge_end_record("504b0506")),
            "ZIP64 locator in the comment": lambda: self.tampered("sig2.zip", forge_end_record("504b0607")),
            "ZIP64 end record in the comment": lambda: self.tampered("sig3.zip", forge_end_record("504b0606")),
            "Unicode Path rename": lambda: unicode_path_rename(w, "unicode.zip"),
        }
        for version in range(1, self.newest):
            corpus["version %d" % version] = lambda version=version: w.old_mark(version, "old%d.zip" % version, GAME)
            corpus["version %d, data changed" % version] = lambda version=version: (
                w.old_mark(version, "oldx%d.zip" % version, GAME), rewrite_member(w.path("oldx%d.zip" % version)))[0]
        rows = []
        for what, make in corpus.items():
            path = make()
            expected, words = w.pkunzip(path)
            seen = self.page(path)
            rows.append("%-40s PKUNZIP %-9s page %-9s %s" % (what, expected, seen["state"], seen["text"][:60]))
            with self.subTest(what):
                self.assertEqual(seen["state"], expected, "%s\nPKUNZIP: %s\npage: %s" % (what, words, seen))
        print("\n" + "\n".join(rows), file=sys.stderr)

    def test_the_page_and_pkunzip_agree_on_the_differential_corpus(self):
        """Every archive of tests/differential: crafted to make readers
        disagree, ordinary ones, each as it is and after PKZIP -!d; changes
        made after stamping; the tamper table; and seeded mutants of stamped
        archives (QEL_PAGE_MUTANTS of them, 120 unless set)."""
        w = self.work
        archives = []

        def put(label, data):
            path = w.path("d%03d.zip" % len(archives))
            write(path, data)
            archives.append((label, path))
            return path

        def stamped(data):
            path = w.path("stamp.zip")
            write(path, data)
            done = w.run([os.path.join(BUILD, "tools", "PKZIP"), "-!d", path, "QEL.PRO"])
            return bytes(read(path)) if done.returncode == 0 else None

        ordinary = corpus.ordinary()
        for case in corpus.crafted_before_stamping() + ordinary:
            put(case.name, case.data)
            signed = stamped(case.data)
            if signed is not None:
                put(case.name + ", stamped", signed)
        base = stamped(ordinary[0].data)
        for name, change, _note in corpus.crafted_after_stamping():
            put(name, change(base))
        tamper_seed = stamped(test_tamper.seed())
        for region, data in test_tamper.tamper_rows(tamper_seed):
            put("tamper: " + region, data)
        seeds = [(case.name, stamped(case.data)) for case in ordinary[:4]]
        count = int(os.environ.get("QEL_PAGE_MUTANTS", "120"))
        for _seed, label, data in corpus.mutants([s for s in seeds if s[1] is not None], count, seed=21):
            put(label, data)

        disagreements = []
        for label, path in archives:
            expected, words = w.pkunzip(path)
            seen = self.page(path)
            if seen["state"] != expected:
                disagreements.append("%s: PKUNZIP %s (%s), page %s (%s)" % (
                    label, expected, words.splitlines()[-1] if words else "", seen["state"], seen["text"]))
        print("\n%d archives of the differential corpus, %d disagreements" % (len(archives), len(disagreements)),
              file=sys.stderr)
        self.assertEqual(disagreements, [])

    def test_the_hashes_written_for_the_page_match_pythons(self):
        self.browser.open(PAGE)
        lengths = [0, 1, 63, 64, 65, 127, 128, 129, 255, 256, 1000, 100000]
        got = self.browser.script(
            "return arguments[0].map((n) => { const b = new Uint8Array(n).map((_, i) => (i * 7 + n) & 255);"
            " return [QEL.hex(new QEL.Blake2b(32).update(b).digest()), QEL.hex(new QEL.Blake2b(16).update(b).digest()),"
            " QEL.hex(new QEL.Sha256().update(b.subarray(0, n >> 1)).update(b.subarray(n >> 1)).digest()),"
            " QEL.crc32(QEL.crc32(0, b.subarray(0, n / 3 | 0)), b.subarray(n / 3 | 0))]; })", lengths)
        for n, (b32, b16, sha, crc) in zip(lengths, got):
            data = bytes((i * 7 + n) & 255 for i in range(n))
            self.assertEqual(b32, hashlib.blake2b(data, digest_size=32).hexdigest(), n)
            self.assertEqual(b16, hashlib.blake2b(data, digest_size=16).hexdigest(), n)
            self.assertEqual(sha, hashlib.sha256(data).hexdigest(), n)
            self.assertEqual(crc, zlib.crc32(data), n)
        self.assertTrue(self.browser.script("return QEL.selfTest()"))

    def test_the_scripts_own_ed25519_judges_as_the_browsers_does(self):
        # RFC 8032's first test vector (empty message), then a bit flipped.
        self.browser.open(PAGE)
        key = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"
        signature = ("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46b"
                     "d25bf5f0595bbe24655141438e7a100b")
        judged = self.browser.script("""
            const bytes = (h) => new Uint8Array(h.match(/../g).map((x) => parseInt(x, 16)));
            QEL.Ed.scriptOnly = true;
            const good = await QEL.Ed.verify(bytes(arguments[0]), bytes(arguments[1]), new Uint8Array(0));
            const flipped = bytes(arguments[1]);
            flipped[5] ^= 1;
            return [good, await QEL.Ed.verify(bytes(arguments[0]), flipped, new Uint8Array(0))];""", key, signature)
        self.assertEqual(judged, [True, False])
        good = self.work.stamped("good.zip", GAME)
        bad = self.tampered("bad.zip", flip_signature)
        self.assertEqual(self.page(good, query="?script-ed25519")["state"], "verified")
        self.assertEqual(self.page(bad, query="?script-ed25519")["state"], "broken")


if __name__ == "__main__":
    BUILD, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    PAGE = os.path.join(SOURCE, "web", "verify.html")
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
