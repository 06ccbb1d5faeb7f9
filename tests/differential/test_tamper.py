#!/usr/bin/env python3
"""The tamper table: a changed byte anywhere but in the comment breaks the mark.

A small archive with data descriptors, a local extra field and no ZIP64
records is stamped (PKZIP -!d of a name that matches nothing, which keeps
every member byte where it was). Then each row changes one region: a byte
of a local header, the member data (keeping its CRC, as an attacker would),
a data descriptor, the directory, each end record field but the comment
length, or bytes inserted between members or before the end record.
PKUNZIP -t must answer each with status 4 (mark BROKEN, or the archive
refused as one other readers read differently). A new comment, set by
PKZIP -!z or by Info-ZIP's zip -z (on an archive without data descriptors,
which zip -z would drop), must keep the mark: status 0; so must bytes after
the comment, what an interrupted comment change leaves, which count as the
comment's.

Usage: test_tamper.py BUILD_DIR. Failing archives are kept in
BUILD_DIR/differential-failures/tamper/.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import corpus  # noqa: E402
import meaning  # noqa: E402
from corpus import Member, layout  # noqa: E402
from tools import COMMENT, EXIT_BROKEN, EXIT_OK, Tools  # noqa: E402

EXTENDED_TIME = struct.pack("<HHBI", 0x5455, 5, 1, 1744545600)


def seed():
    """Three members: two deflated with data descriptors (one with a local
    extra field), one stored."""
    return corpus.assemble([
        Member(b"README.TXT", corpus.TEXT[:700], method=8, flags=0x08, local=dict(extra=EXTENDED_TIME)),
        Member(b"GAME.EXE", bytes(range(256)) * 4, method=8, flags=0x08),
        Member(b"NOTES.TXT", b"Stored notes, read as they lie.\r\n" * 3),
    ])


def seed_without_descriptors():
    """Info-ZIP's zip -z writes every local header anew and drops data
    descriptors, which no mark covering the members' bytes survives; on an
    archive without them it keeps every byte but the end record's."""
    return corpus.assemble([
        Member(b"README.TXT", corpus.TEXT[:700], method=8, local=dict(extra=EXTENDED_TIME)),
        Member(b"NOTES.TXT", b"Stored notes, read as they lie.\r\n" * 3),
    ])


def with_bytes(data, at, new):
    return data[:at] + new + data[at + len(new):]


def xor(data, at, mask):
    return with_bytes(data, at, bytes([data[at] ^ mask]))


def descriptor_at(data, local):
    return corpus.data_span(data, local)[1]


def tamper_rows(data):
    """(region, change) for the stamped archive data."""
    view = layout(data)
    first, second, third = view.locals
    name_length = struct.unpack_from("<H", data, first + 26)[0]
    notes_start, notes_end = corpus.data_span(data, third)
    notes = data[notes_start:notes_end]
    forged = corpus.same_crc(len(notes), zlib.crc32(notes), b"Forged notes! ")
    end = view.end
    rows = [
        ("local header flags: encryption (bit 0)", xor(data, first + 6, 0x01)),
        ("local header flags: data descriptor (bit 3)", xor(data, first + 6, 0x08)),
        ("local header flags: UTF-8 name (bit 11)", xor(data, first + 7, 0x08)),
        ("local header CRC", xor(data, second + 14, 0x01)),
        ("local header compressed size", xor(data, third + 18, 0x01)),
        ("local header size", xor(data, third + 22, 0x01)),
        ("local extra field", xor(data, first + 30 + name_length + 5, 0x01)),
        ("member data, CRC kept", with_bytes(data, notes_start, forged)),
        ("data descriptor CRC", xor(data, descriptor_at(data, first) + 4, 0x01)),
        ("data descriptor compressed size", xor(data, descriptor_at(data, second) + 8, 0x01)),
        ("member inserted before the directory", corpus.insert(data, view.directory, corpus.hidden_member())),
        ("bytes between members, offsets moved along", between_members(data, second, b"\0" * 16)),
        ("directory entry (time)", xor(data, view.entries[1] + 12, 0x01)),
        ("ZIP64 end record + locator before the end record", zip64_records(data)),
    ]
    for field, at in [("disk", 4), ("directory disk", 6), ("entries on this disk", 8), ("entries", 10),
                      ("directory size", 12), ("directory offset", 16)]:
        rows.append((f"end record {field}", xor(data, end + at, 0x01)))
    return rows


def between_members(data, at, extra):
    """extra inserted at offset at, every offset behind it moved along."""
    view = layout(data)  # the directory and end record lie behind at
    out = bytearray(data[:at] + extra + data[at:])
    for entry in view.entries:
        offset = struct.unpack_from("<I", out, entry + len(extra) + 42)[0]
        if offset >= at:
            struct.pack_into("<I", out, entry + len(extra) + 42, offset + len(extra))
    struct.pack_into("<I", out, view.end + len(extra) + 16, view.directory + len(extra))
    return bytes(out)


def zip64_records(data):
    """A ZIP64 end record and locator that agree with the end record."""
    view = layout(data)
    count, size, offset = struct.unpack_from("<HII", data, view.end + 10)
    records = corpus.zip64_end_record(count, size, offset) + corpus.zip64_locator(view.end)
    return data[:view.end] + records + data[view.end:]


def append_after_comment(archive):
    """What a comment change cut short leaves: they count as the comment's."""
    with open(archive, "ab") as f:
        f.write(b"the rest of an older, longer comment")


def info_zip_comment(archive):
    subprocess.run(["zip", "-q", "-z", archive], input=b"Set by Info-ZIP\n", check=True)


def pkzip_comment(tools):
    def change(archive):
        done = tools.set_comment(archive, COMMENT + b"and a second line\r\n")
        if done.status != EXIT_OK:
            raise RuntimeError("PKZIP -!z: " + done.err.decode(errors="replace"))
    return change


def stamped(tools, archive, data):
    archive.write_bytes(data)
    for step in (tools.stamp_deleting_nothing, tools.set_comment):
        done = step(archive)
        if done.status != EXIT_OK:
            raise SystemExit("cannot stamp the fixture: " + done.err.decode(errors="replace"))
    if tools.test(archive).status != EXIT_OK:
        raise SystemExit("the stamped fixture does not verify")
    return archive.read_bytes()


def main():
    build_dir = Path(sys.argv[1]).resolve()
    scratch = Path(tempfile.mkdtemp(prefix="qel-tamper-", dir="/dev/shm" if os.access("/dev/shm", os.W_OK) else None))
    kept = meaning.KeptFailures(build_dir / "differential-failures" / "tamper")
    failures = []
    try:
        tools = Tools(build_dir, scratch)
        archive = scratch / "TAMPER.ZIP"
        with_descriptors = stamped(tools, archive, seed())
        first = layout(with_descriptors).locals[0]
        if first != 0 or with_descriptors[descriptor_at(with_descriptors, first):][:4] != b"PK\x07\x08":
            print("the stamp did not keep the members where they were, data descriptors and all")
            return 1
        without_descriptors = stamped(tools, archive, seed_without_descriptors())

        cases = [(region, changed, {EXIT_BROKEN}) for region, changed in tamper_rows(with_descriptors)]
        for region, fixture, change in [
                ("comment set by Info-ZIP zip -z", without_descriptors, info_zip_comment),
                ("comment set by PKZIP -!z", with_descriptors, pkzip_comment(tools)),
                ("comment set by PKZIP -!z, no descriptors", without_descriptors, pkzip_comment(tools)),
                ("bytes after the comment, as an interrupted -!z leaves", with_descriptors, append_after_comment)]:
            archive.write_bytes(fixture)
            change(archive)
            cases.append((region, archive.read_bytes(), {EXIT_OK}))

        print(f"{'region':<56} status")
        for region, data, wanted in cases:
            archive.write_bytes(data)
            tested = tools.test(archive)
            ok = tested.status in wanted
            print(f"{region:<56} {tested.status}{'' if ok else '   FAIL, wanted ' + str(sorted(wanted)[0])}")
            if not ok:
                said = (tested.out + tested.err).decode(errors="replace").strip().splitlines()
                failures.append(region)
                kept.keep(region, data, [f"PKUNZIP -t status {tested.status}"] + said[-2:])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print(f"{len(failures)} change(s) not answered as wanted; archives kept in {kept.folder}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
