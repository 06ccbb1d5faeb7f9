"""docs/MARK.md's worked example, checked three ways: every value it lists
follows from its hex by the doc's own steps (mark_format.py, written from the
doc); PKUNZIP -t verifies the example archive; and PKZIP, given the same
files and the same fixed key, writes the very same bytes but for the signing
time and the signature (PKZIP takes the time from the clock, so the example
was signed again at a fixed time: see make_example).

    test_mark_example.py BUILD_DIR SOURCE_DIR              run the checks
    test_mark_example.py BUILD_DIR SOURCE_DIR --print      print the example's section
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mark_format  # noqa: E402

BUILD = SOURCE = None
SEED = bytes(range(32))  # the example's key: never use it for anything else
BOARD = "Night Owl BBS"
SIGNED_AT = 1767268800  # 2026-01-01 12:00:00 UTC
FILES = {"README.TXT": b"Read me first.\r\n", "HELLO.TXT": b"Hello, BBS! " * 6}


class Example:
    """The example's inputs in a scratch directory: the key file, the files
    (dated 2026-01-01 12:00 UTC) and Info-ZIP's archive of them."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="qel-mark-example-")
        self.key = os.path.join(self.dir, "QELMARK.KEY")
        with open(self.key, "w") as f:
            f.write("QEL signing key 1\n" + SEED.hex() + "\n")
        os.chmod(self.key, 0o600)
        self.env = dict(os.environ, QEL_SIGNING_KEY=self.key, QEL_BOARD_NAME=BOARD, QEL_DRIVES="C=" + self.dir,
                        TZ="UTC", QEL_HOME=self.dir)
        for name, data in FILES.items():
            path = os.path.join(self.dir, name)
            with open(path, "wb") as f:
                f.write(data)
            os.utime(path, (SIGNED_AT, SIGNED_AT))

    def run(self, *argv, **extra):
        return subprocess.run(list(argv), cwd=self.dir, env=dict(self.env, **extra), capture_output=True)

    def stamped(self, name="EXAMPLE.ZIP"):
        """PKZIP's real output: Info-ZIP's archive (no extra fields), stamped."""
        path = os.path.join(self.dir, name)
        made = self.run("zip", "-q", "-X", path, *FILES)
        assert made.returncode == 0, made.stderr
        done = self.run(os.path.join(BUILD, "tools", "PKZIP"), "-!d", path, "QEL.PRO")
        assert done.returncode == 0, done.stderr
        return path

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def pkzip_version():
    example = Example()
    try:
        with open(example.stamped(), "rb") as f:
            data = f.read()
        return data[mark_format.mark_field(data, mark_format.directory(data, mark_format.end_record(data)[0])[0])[0] + 4]
    finally:
        example.close()


def make_example():
    """PKZIP's output for the example, signed again at the fixed time (by
    the test helper that makes version 5 marks from the format); before
    PKZIP made version 5 marks, the helper's mark on Info-ZIP's archive."""
    example = Example()
    try:
        path = example.stamped()
        with open(path, "rb") as f:
            data = f.read()
        field_at, _ = mark_format.mark_field(data, mark_format.directory(data, mark_format.end_record(data)[0])[0])
        if data[field_at + 4] != 5:
            path = os.path.join(example.dir, "HELPER.ZIP")
            assert example.run("zip", "-q", "-X", path, *FILES).returncode == 0
        done = example.run(os.path.join(BUILD, "test-helpers", "qel_old_mark"), "5", path, QEL_SIGNED_AT=str(SIGNED_AT))
        assert done.returncode == 0, done.stderr
        with open(path, "rb") as f:
            return f.read()
    finally:
        example.close()


def hex_dump(data):
    lines = []
    for at in range(0, len(data), 16):
        row = data[at:at + 16]
        lines.append("%04x  %-47s  |%s|" % (at, " ".join("%02x" % b for b in row),
                                            "".join(chr(b) if 32 <= b < 127 else "." for b in row)))
    return "\n".join(lines)


def section(data):
    v = mark_format.check(data)
    wrap = lambda text: "\n".join(text[i:i + 64] for i in range(0, len(text), 64))  # noqa: E731
    rows = [
        ("file size", v["file size"]), ("E", v["E"]), ("C", v["C"]), ("D", v["D"]),
        ("directory size", v["directory size"]), ("entries", v["entries"]),
        ("mark field", v["mark field"]), ("mark field length", v["mark field length"]),
        ("version", v["version"]), ("public key", v["public key"]),
        ("fingerprint in the field", v["fingerprint in the field"]), ("fingerprint", v["fingerprint"]),
        ("signing time", v["signing time"]), ("board name", v["board name"]),
    ]
    rows += [("chunk %d digest" % i, h) for i, h in enumerate(v["chunk digests"])]
    rows += [("front digest", v["front digest"]), ("stated front digest", v["stated front digest"]),
             ("tail digest", v["tail digest"]), ("signature", v["signature"])]
    text = ["```text", hex_dump(data), "```", "", "| value | |", "|---|---|"]
    text += ["| %s | `%s` |" % (name, value) for name, value in rows]
    text += ["", "The signed message (%d bytes):" % (len(v["signed message"]) // 2), "", "```text",
             wrap(v["signed message"]), "```"]
    return "\n".join(text)


def doc_example():
    with open(os.path.join(SOURCE, "docs", "MARK.md"), encoding="utf-8") as f:
        doc = f.read()
    part = re.search(r"<!-- example -->\n(.*?)\n<!-- /example -->", doc, re.S).group(1)
    dump = re.search(r"```text\n(.*?)\n```", part, re.S).group(1)
    data = bytes.fromhex("".join(line[6:53] for line in dump.splitlines()))
    values = dict(re.findall(r"^\| ([^|]+?) \| `([^`]*)` \|$", part, re.M))
    message = re.findall(r"```text\n(.*?)\n```", part, re.S)[1].replace("\n", "")
    return part, data, values, message


class MarkExampleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pkzip_version = pkzip_version()

    def setUp(self):
        self.part, self.data, self.values, self.message = doc_example()

    def needs_version_five(self):
        if self.pkzip_version < 5:
            self.skipTest("PKZIP makes version %d marks; the example is version 5" % self.pkzip_version)

    def test_every_value_the_example_lists_follows_from_its_bytes(self):
        checked = mark_format.check(self.data)
        self.assertTrue(checked["verified"])
        self.assertEqual(self.part.strip(), section(self.data).strip())
        self.assertEqual(self.message, checked["signed message"])
        self.assertEqual(self.values["signing time"], str(SIGNED_AT))
        self.assertEqual(self.values["public key"], mark_format.parse_mark(
            self.data[checked["mark field"]:checked["mark field"] + checked["mark field length"]])["key"].hex())
        # A changed byte anywhere but the comment breaks it.
        for at in (0, checked["D"] - 1, checked["D"] + 10, checked["E"] + 8):
            changed = bytearray(self.data)
            changed[at] ^= 1
            self.assertFalse(mark_format.check(bytes(changed))["verified"], at)

    def test_pkunzip_verifies_the_example(self):
        self.needs_version_five()
        example = Example()
        try:
            path = os.path.join(example.dir, "EXAMPLE.ZIP")
            with open(path, "wb") as f:
                f.write(self.data)
            done = example.run(os.path.join(BUILD, "tools", "PKUNZIP"), "-t", path)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn(b"Board: Night Owl BBS", done.stdout)
        finally:
            example.close()

    def test_pkzip_writes_the_example_but_for_its_time_and_signature(self):
        self.needs_version_five()
        example = Example()
        try:
            with open(example.stamped(), "rb") as f:
                fresh = f.read()
        finally:
            example.close()
        self.assertEqual(len(fresh), len(self.data))
        at = int(self.values["mark field"])
        length = len(self.values["board name"].encode("cp437"))
        allowed = set(range(at + 53, at + 61)) | set(range(at + 94 + length, at + 158 + length))
        differing = {i for i in range(len(fresh)) if fresh[i] != self.data[i]}
        self.assertLessEqual(differing, allowed)
        checked = mark_format.check(fresh)
        self.assertTrue(checked["verified"])
        for name in ("front digest", "tail digest", "fingerprint"):
            self.assertEqual(checked[name], self.values[name], name)


if __name__ == "__main__":
    BUILD, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if sys.argv[3:] == ["--print"]:
        print(section(make_example()))
        sys.exit(0)
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
