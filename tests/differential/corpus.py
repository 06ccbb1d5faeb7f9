"""The archives the differential test feeds to PKZIP and PKUNZIP.

- crafted(): archives built byte by byte to make readers disagree, each with
  a hidden member EVIL.COM or attacker bytes where some reader would find
  them. Some are made before stamping (PKZIP must refuse them or stamp
  something every reader reads alike), some are changes made to a stamped
  archive (PKUNZIP -t must refuse the result).
- ordinary(): archives as Info-ZIP zip and Python's zipfile write them,
  which must still be stamped and verified.
- mutants(): a bounded, seeded mutation fuzz of a few seed archives: byte
  flips, field-targeted changes to local headers, directory entries and the
  end record, truncations and insertions.
"""

import io
import os
import random
import struct
import subprocess
import tempfile
import zipfile
import zlib
from dataclasses import dataclass, field
from pathlib import Path

DOS_TIME, DOS_DATE = 0x6000, 0x5A8D  # 12:00:00, 2025-04-13
FIXED_TIME = 1744545600                # the same moment, UTC

DECOY = b"README for the game.\r\nNothing to see here.\r\n"
EVIL = b"MZ\x90\x00" + b"EVIL.COM, the payload a streaming reader unpacks\r\n" * 4
ATTACKER = b"Attacker's README: run EVIL.COM\r\n"


# ----------------------------------------------------------------- records

def deflate(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush()


def local_header(name, *, flags=0, method=0, crc=0, compressed=0, size=0, extra=b"",
                 version=20, time=DOS_TIME, date=DOS_DATE):
    return struct.pack("<4sHHHHHIIIHH", b"PK\x03\x04", version, flags, method, time, date,
                       crc, compressed, size, len(name), len(extra)) + name + extra


def central_entry(name, offset, *, flags=0, method=0, crc=0, compressed=0, size=0, extra=b"",
                  comment=b"", version=20, made_by=20, time=DOS_TIME, date=DOS_DATE,
                  internal=0, external=0):
    return struct.pack("<4sHHHHHHIIIHHHHHII", b"PK\x01\x02", made_by, version, flags, method, time,
                       date, crc, compressed, size, len(name), len(extra), len(comment), 0,
                       internal, external, offset) + name + extra + comment


def end_record(entries, directory_size, directory_offset, comment=b"", disk=0, directory_disk=0,
               entries_here=None):
    return struct.pack("<4sHHHHIIH", b"PK\x05\x06", disk, directory_disk,
                       entries if entries_here is None else entries_here, entries,
                       directory_size, directory_offset, len(comment)) + comment


def zip64_end_record(entries, directory_size, directory_offset):
    return struct.pack("<4sQHHIIQQQQ", b"PK\x06\x06", 44, 45, 45, 0, 0, entries, entries,
                       directory_size, directory_offset)


def zip64_locator(record_offset):
    return struct.pack("<4sIQI", b"PK\x06\x07", 0, record_offset, 1)


def descriptor(crc, compressed, size, signature=True):
    return (b"PK\x07\x08" if signature else b"") + struct.pack("<III", crc, compressed, size)


@dataclass
class Member:
    """One member as laid out: its stored bytes, and where its own header
    may say something else than the directory (local), bytes that follow it
    (after) and a data descriptor (flag bit 3)."""
    name: bytes
    contents: bytes
    method: int = 0
    flags: int = 0
    stored: bytes = None      # the bytes in the archive; default: contents (deflated for method 8)
    local: dict = field(default_factory=dict)
    after: bytes = b""
    unix_mode: int = None     # made on Unix with this mode (type bits included)

    def data(self):
        if self.stored is not None:
            return self.stored
        return deflate(self.contents) if self.method == 8 else self.contents


def assemble(members, prefix=b"", comment=b""):
    """An archive of the members with offsets counted from the file's start."""
    out = bytearray(prefix)
    directory = bytearray()
    for m in members:
        data = m.data()
        crc = zlib.crc32(m.contents)
        facts = dict(flags=m.flags, method=m.method, crc=crc, compressed=len(data), size=len(m.contents))
        own = dict(facts)
        if m.flags & 0x08:
            own.update(crc=0, compressed=0, size=0)
        own.update(m.local)
        offset = len(out)
        out += local_header(m.name, **own) + data
        if m.flags & 0x08:
            out += descriptor(crc, len(data), len(m.contents))
        out += m.after
        unix = {} if m.unix_mode is None else dict(made_by=0x0314, external=m.unix_mode << 16)
        directory += central_entry(m.name, offset, **unix, **facts)
    at = len(out)
    out += directory + end_record(len(members), len(directory), at, comment)
    return bytes(out)


def forge_crc(prefix, target):
    """Four bytes that give prefix + them the CRC-32 target. CRC-32 is
    affine in the message bits, so the 32 unknown bits are a linear system."""
    base = zlib.crc32(prefix + bytes(4))
    columns = [zlib.crc32(prefix + (1 << bit).to_bytes(4, "little")) ^ base for bit in range(32)]
    rows = []  # Gaussian elimination over GF(2): (column value, bits chosen)
    for bit, column in enumerate(columns):
        chosen = 1 << bit
        for value, bits in rows:
            if column ^ value < column:
                column, chosen = column ^ value, chosen ^ bits
        if column:
            rows.append((column, chosen))
            rows.sort(reverse=True)
    want, chosen = target ^ base, 0
    for value, bits in rows:
        if want ^ value < want:
            want, chosen = want ^ value, chosen ^ bits
    assert want == 0
    return chosen.to_bytes(4, "little")


def same_crc(length, crc, text):
    """Bytes of the given length and CRC-32 that begin with text."""
    head = text[:length - 4].ljust(length - 4, b" ")
    return head + forge_crc(head, crc)


def hidden_member(name=b"EVIL.COM", contents=EVIL):
    """A complete stored member (local header and data) for a streaming
    reader to find."""
    return local_header(name, crc=zlib.crc32(contents), compressed=len(contents),
                        size=len(contents)) + contents


def inner_zip():
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("EVIL.COM", EVIL)
    return buffer.getvalue()


# ------------------------------------------------------------ the archive view

@dataclass
class Layout:
    """Where the records of a well-formed archive lie (from its directory)."""
    locals: list      # offsets of local headers, in file order
    entries: list     # offsets of central directory entries
    directory: int    # directory offset
    end: int          # end record offset


def layout(data):
    end = data.rfind(b"PK\x05\x06")
    count, size, offset = struct.unpack_from("<HII", data, end + 10)
    entries, locals_ = [], []
    at = offset
    for _ in range(count):
        entries.append(at)
        n, e, c = struct.unpack_from("<HHH", data, at + 28)
        locals_.append(struct.unpack_from("<I", data, at + 42)[0])
        at += 46 + n + e + c
    return Layout(sorted(locals_), entries, offset, end)


def data_span(data, local):
    """(start, end) of a member's stored bytes, from its directory entry."""
    view = layout(data)
    for entry in view.entries:
        if struct.unpack_from("<I", data, entry + 42)[0] == local:
            compressed = struct.unpack_from("<I", data, entry + 20)[0]
            n, e = struct.unpack_from("<HH", data, local + 26)
            start = local + 30 + n + e
            return start, start + compressed
    raise ValueError("no such member")


# --------------------------------------------------------------- crafted

@dataclass
class Case:
    name: str
    data: bytes
    note: str = ""


def crafted_before_stamping():
    """Archives handed to PKZIP as they are."""
    fake = DECOY + descriptor(zlib.crc32(DECOY), len(DECOY), len(DECOY)) + hidden_member()
    packed_decoy = deflate(DECOY)
    overrun = packed_decoy + hidden_member()
    return [
        Case("false-descriptor", assemble([
            Member(b"README.TXT", fake, flags=0x08), Member(b"GAME.EXE", b"game" * 50)]),
            "stored member with bit 3 whose data holds a false descriptor, then EVIL.COM"),
        Case("deflate-overrun", assemble([
            Member(b"README.TXT", DECOY, method=8, stored=overrun), Member(b"GAME.EXE", b"game" * 50)]),
            "declared compressed size runs past the deflate stream's end into EVIL.COM"),
        Case("deflate-false-descriptor", assemble([
            Member(b"README.TXT", DECOY, method=8, flags=0x08, stored=packed_decoy + descriptor(
                zlib.crc32(DECOY), len(packed_decoy), len(DECOY)) + hidden_member()),
            Member(b"GAME.EXE", b"game" * 50)]),
            "deflated member with bit 3: its stream, a false descriptor and EVIL.COM, then the real descriptor"),
        Case("local-sizes-differ", assemble([
            Member(b"README.TXT", DECOY + hidden_member(),
                   local=dict(crc=zlib.crc32(DECOY), compressed=len(DECOY), size=len(DECOY))),
            Member(b"GAME.EXE", b"game" * 50)]),
            "local header's sizes cover the decoy only, the directory's the hidden member too"),
        Case("inner-zip", assemble([Member(b"INNER.ZIP", inner_zip()), Member(b"README.TXT", DECOY)]),
             "a stored archive inside the archive"),
        Case("bytes-between-members", assemble([
            Member(b"README.TXT", DECOY, after=hidden_member()), Member(b"GAME.EXE", b"game" * 50)]),
            "EVIL.COM between two members, no directory entry"),
        Case("prefix", assemble([Member(b"README.TXT", DECOY)], prefix=hidden_member()),
             "EVIL.COM in front of the first member"),
        # Found by the fuzz: the Unix file type in a member's mode.
        Case("mode-folder-with-data", assemble([
            Member(b"README.TXT", DECOY, unix_mode=0o40755), Member(b"GAME.EXE", b"game" * 50)]),
            "a member with data whose Unix mode says folder: bsdtar makes a folder"),
        Case("mode-unknown-type", assemble([
            Member(b"README.TXT", DECOY, unix_mode=0o170644), Member(b"GAME.EXE", b"game" * 50)]),
            "a member whose Unix mode has no file type: bsdtar writes zeros"),
    ]


def insert(data, at, extra, end_fix=True):
    """Inserts bytes at an offset in front of the directory, moving the end
    record's directory offset along (the v4 mark does not cover it)."""
    out = data[:at] + extra + data[at:]
    if end_fix:
        end = out.rfind(b"PK\x05\x06")
        offset = struct.unpack_from("<I", out, end + 16)[0]
        out = out[:end + 16] + struct.pack("<I", offset + len(extra)) + out[end + 20:]
    return out


def second_directory(stamped):
    """A ZIP64 end record and locator before the end record, leading readers
    that honour them to a second directory whose README.TXT is the
    attacker's; the end record still leads to the signed directory."""
    view = layout(stamped)
    count = len(view.entries)
    body = bytearray(stamped[:view.end])
    evil_at = len(body)
    # The attacker's README.TXT has the length and CRC of the signed one, so
    # that a reader that mixes the two directories finds nothing amiss.
    first = view.entries[0]
    crc, compressed = struct.unpack_from("<II", stamped, first + 16)
    name_length, extra_length = struct.unpack_from("<HH", stamped, first + 28)
    mark = stamped[first + 46 + name_length:first + 46 + name_length + extra_length]
    attacker = same_crc(compressed, crc, ATTACKER)
    body += local_header(b"README.TXT", crc=crc, compressed=compressed, size=compressed) + attacker
    directory = bytearray()
    directory += central_entry(b"README.TXT", evil_at, crc=crc, compressed=compressed, size=compressed,
                               extra=mark)
    # The other entries as signed, so that the count is the same.
    for entry in view.entries[1:]:
        n, e, c = struct.unpack_from("<HHH", stamped, entry + 28)
        directory += stamped[entry:entry + 46 + n + e + c]
    directory_at = len(body)
    body += directory
    record_at = len(body)
    body += zip64_end_record(count, len(directory), directory_at) + zip64_locator(record_at)
    return bytes(body) + stamped[view.end:]


def crafted_after_stamping():
    """Changes made to an archive after PKZIP stamped it: (name, change,
    note). The stamped archive has README.TXT first."""
    return [
        ("zip64-second-directory", second_directory,
         "ZIP64 end record + locator before the end record, leading to a second directory"),
        ("hidden-member-before-directory", lambda d: insert(d, layout(d).directory, hidden_member()),
         "EVIL.COM inserted after the last member, the end record's directory offset moved along"),
        ("prefix-after-stamping", lambda d: hidden_member() + d,
         "EVIL.COM in front of the stamped archive; readers that allow a prefix shift every offset"),
    ]


# --------------------------------------------------------------- ordinary

def fixed_times(data):
    """The archive with every header's time and date set to one moment."""
    out = bytearray(data)
    view = layout(data)
    for at in view.locals:
        struct.pack_into("<HH", out, at + 10, DOS_TIME, DOS_DATE)
    for at in view.entries:
        struct.pack_into("<HH", out, at + 12, DOS_TIME, DOS_DATE)
    return bytes(out)


def _zip_cli(work, args, files, stdin=None, stdout_to=None):
    """Info-ZIP zip in work; with stdout_to, the archive written to a pipe
    (zip seeks back in a file, even as its standard output)."""
    for name, contents in files.items():
        path = work / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(contents)
    for path in work.rglob("*"):  # the same bytes on every run
        os.utime(path, (FIXED_TIME, FIXED_TIME))
    done = subprocess.run(["zip", "-q", "-X"] + args, cwd=work, check=True, input=stdin,
                          env=dict(os.environ, TZ="UTC"),
                          stdout=subprocess.PIPE if stdout_to else subprocess.DEVNULL)
    if stdout_to:
        Path(stdout_to).write_bytes(done.stdout)


class _Unseekable(io.RawIOBase):
    """A stream zipfile cannot seek in, so it writes data descriptors."""

    def __init__(self):
        self.buffer = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.buffer += b
        return len(b)


def _fixed_time_writer(archive):
    def write(name, data):
        info = zipfile.ZipInfo(name, date_time=(2025, 4, 13, 12, 0, 0))
        info.compress_type = archive.compression
        info.external_attr = (0o40755 if name.endswith("/") else 0o100644) << 16
        archive.writestr(info, data)
    return write


TEXT = b"".join(b"Line %d of the game's manual, with some words in it.\r\n" % i for i in range(200))


def ordinary():
    """Archives as other archivers write them: [Case]."""
    cases = []
    with tempfile.TemporaryDirectory() as scratch:
        work = Path(scratch)
        files = {"GAME.EXE": bytes(range(256)) * 8, "MANUAL.TXT": TEXT, "EMPTY.DAT": b"",
                 "DOCS/ORDER.FRM": b"Order form\r\n" * 20, "DOCS/PICS/LOGO.ANS": b"\x1b[1;33mLOGO\x1b[0m\r\n"}
        for name, args in [("infozip-deflated.zip", ["-r"]), ("infozip-stored.zip", ["-r", "-0"])]:
            _zip_cli(work, args + [name, "GAME.EXE", "MANUAL.TXT", "EMPTY.DAT", "DOCS"], files)
            cases.append(Case(name, (work / name).read_bytes()))
        # Written to a pipe: sizes in data descriptors.
        _zip_cli(work, ["-r", "-", "GAME.EXE", "MANUAL.TXT", "EMPTY.DAT", "DOCS"], files, stdout_to=work / "s.zip")
        cases.append(Case("infozip-streamed.zip", (work / "s.zip").read_bytes()))
        # Standard input as the member "-", of unknown size: Zip64 fields and
        # descriptors unless told otherwise. Its time is the moment it ran.
        for name, args in [("infozip-stdin-zip64.zip", []), ("infozip-stdin.zip", ["-fz-"])]:
            _zip_cli(work, args + ["-", "-"], {}, stdin=TEXT, stdout_to=work / name)
            cases.append(Case(name, fixed_times((work / name).read_bytes())))

    for name, method in [("zipfile-deflated.zip", zipfile.ZIP_DEFLATED), ("zipfile-stored.zip", zipfile.ZIP_STORED)]:
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", method) as z:
            write = _fixed_time_writer(z)
            write("READ ME.TXT", TEXT)
            write("SRC/", b"")
            write("SRC/MAIN.C", b"int main(void) { return 0; }\n")
            write("EMPTY", b"")
            write("café.txt", "UTF-8 flagged name".encode())
        cases.append(Case(name, buffer.getvalue()))
    stream = _Unseekable()
    with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as z:
        write = _fixed_time_writer(z)
        write("MANUAL.TXT", TEXT)
        write("GAME.EXE", bytes(range(256)) * 8)
    cases.append(Case("zipfile-streamed.zip", bytes(stream.buffer)))
    # CP437 names with no UTF-8 flag, as DOS archivers wrote them.
    cases.append(Case("cp437-names.zip", assemble([
        Member("CAFÉ.TXT".encode("cp437"), b"caf\x82\r\n"), Member("ÑANDÜ/ÜBER.DOC".encode("cp437"), TEXT, method=8)])))
    return cases


# --------------------------------------------------------------- mutation

def fields(data):
    """(offset, width) of every header field of the archive's records."""
    view = layout(data)
    found = []
    for local in view.locals:
        found += [(local + at, w) for at, w in [(4, 2), (6, 2), (8, 2), (10, 2), (12, 2), (14, 4), (18, 4),
                                                 (22, 4), (26, 2), (28, 2)]]
    for entry in view.entries:
        found += [(entry + at, w) for at, w in [(4, 2), (6, 2), (8, 2), (10, 2), (12, 2), (14, 2), (16, 4),
                                                 (20, 4), (24, 4), (28, 2), (30, 2), (32, 2), (34, 2),
                                                 (36, 2), (38, 4), (42, 4)]]
    found += [(view.end + at, w) for at, w in [(4, 2), (6, 2), (8, 2), (10, 2), (12, 4), (16, 4), (20, 2)]]
    return found


def boundaries(data):
    view = layout(data)
    spots = list(view.locals) + [view.directory, view.end, len(data)]
    for local in view.locals:
        spots.append(data_span(data, local)[1])
    return spots


def _interesting(rng, width, old):
    top = (1 << (8 * width)) - 1
    return rng.choice([0, top, old + 1 & top, old - 1 & top, old ^ 0x08, old ^ 0x01, old ^ 0x800,
                       rng.randrange(top + 1), old + rng.randrange(1, 64) & top])


def mutate(data, rng):
    """One mutant of data: (kind, bytes)."""
    kind = rng.choice(["flip", "flip", "field", "field", "field", "truncate", "insert", "insert-at-boundary",
                       "remove", "hidden-member"])
    if kind == "flip":
        at = rng.randrange(len(data))
        return kind, data[:at] + bytes([data[at] ^ rng.randrange(1, 256)]) + data[at + 1:]
    if kind == "field":
        at, width = rng.choice(fields(data))
        old = int.from_bytes(data[at:at + width], "little")
        new = _interesting(rng, width, old)
        return f"field@{at}", data[:at] + new.to_bytes(width, "little") + data[at + width:]
    if kind == "truncate":
        return kind, data[:rng.randrange(len(data))]
    if kind == "remove":
        at = rng.randrange(len(data))
        return kind, data[:at] + data[at + rng.randrange(1, 17):]
    if kind == "hidden-member":
        at = rng.choice(boundaries(data))
        return kind, insert(data, at, hidden_member(), end_fix=rng.random() < 0.5)
    at = rng.choice(boundaries(data)) if kind == "insert-at-boundary" else rng.randrange(len(data) + 1)
    extra = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 33)))
    return kind, data[:at] + extra + data[at:]


def mutants(seeds, count, seed=20):
    """count mutants of the seed archives, the same ones on every run:
    [(seed name, label, bytes)], the label naming the mutant and its kind."""
    rng = random.Random(seed)
    out = []
    for i in range(count):
        seed_name, seed_data = seeds[i % len(seeds)]
        kind, data = mutate(seed_data, rng)
        out.append((seed_name, f"{seed_name}-{i:04d}-{kind}", data))
    return out
