"""What each ZIP reader makes of an archive.

A reader returns the archive's meaning, {member name: contents} for every
file member (folders leave no trace but their files' paths), or Refused when
it rejects the archive. The readers:

  PKUNZIP -dq     ours: the reference every other reader is held to
  unzip           Info-ZIP, extracting to a directory (warnings still extract)
  zipfile         Python's, reading every member from the central directory
  bsdtar          libarchive on the file, which it may seek in
  bsdtar stream   libarchive on a pipe: it can only walk the local headers
  walker          a streaming local-header walker as Java's ZipInputStream
                  and most "unzip while downloading" code read an archive

Extracted trees are read without following links: a symbolic link stands for
its target's text, which is what PKUNZIP writes for a stored link.
"""

import os
import shutil
import struct
import subprocess
import tempfile
import zipfile
import zlib

LOCAL_SIG = b"PK\x03\x04"
DESCRIPTOR_SIG = b"PK\x07\x08"


class Refused(Exception):
    """The reader rejected the archive."""


def member_name(raw, flags):
    return raw.decode("utf-8", "surrogateescape") if flags & 0x800 else raw.decode("cp437")


def _tree(directory):
    """{relative path: bytes} of every file and link below directory."""
    found = {}
    for top, dirs, files in os.walk(directory):
        for name in dirs + files:
            path = os.path.join(top, name)
            relative = os.path.relpath(path, directory)
            if os.path.islink(path):
                found[relative] = os.fsencode(os.readlink(path))
            elif os.path.isfile(path):
                os.chmod(path, 0o600)
                with open(path, "rb") as f:
                    found[relative] = f.read()
    return found


def _extracting(argv_of, stdin_path=None, accepted=(0,)):
    """A reader that extracts into a fresh directory with an outside program."""
    def read(archive, scratch):
        out = tempfile.mkdtemp(dir=scratch)
        try:
            stdin = open(archive, "rb") if stdin_path else subprocess.DEVNULL
            try:
                done = subprocess.run(argv_of(archive, out), stdin=stdin, capture_output=True, timeout=60)
            finally:
                if stdin_path:
                    stdin.close()
            if done.returncode not in accepted:
                raise Refused(f"status {done.returncode}: " + done.stderr.decode(errors="replace").strip()[-200:])
            return _tree(out)
        finally:
            shutil.rmtree(out, ignore_errors=True)
    return read


# Info-ZIP's 1 is a warning (extra bytes before or between members, for
# example) after which every file was extracted: the user has the files.
read_unzip = _extracting(lambda a, out: ["unzip", "-qq", "-o", "-P", "", a, "-d", out], accepted=(0, 1))
read_bsdtar = _extracting(lambda a, out: ["bsdtar", "-xf", a, "-C", out])
read_bsdtar_stream = _extracting(lambda a, out: ["bsdtar", "-xf", "-", "-C", out], stdin_path=True)


def read_zipfile(archive, scratch=None):
    try:
        with zipfile.ZipFile(archive) as z:
            found = {}
            for info in z.infolist():
                if not info.is_dir():
                    found[info.filename] = z.read(info)
            return found
    except Exception as error:  # zipfile raises many kinds on damage
        raise Refused(f"{type(error).__name__}: {error}")


def _le(data, at, width):
    if at + width > len(data):
        raise Refused("cut short")
    return int.from_bytes(data[at:at + width], "little")


def _zip64_sizes(extra, compressed, size):
    """(compressed, size, has ZIP64 field): a local ZIP64 extra field holds
    the size, then the compressed size, each only where the header says
    0xFFFFFFFF; with one, a data descriptor has 64-bit sizes."""
    at = 0
    while at + 4 <= len(extra):
        ident, length = struct.unpack_from("<HH", extra, at)
        if ident == 1:
            values = extra[at + 4:at + 4 + length]
            if size == 0xFFFFFFFF:
                size, values = _le(values, 0, 8), values[8:]
            if compressed == 0xFFFFFFFF:
                compressed = _le(values, 0, 8)
            return compressed, size, True
        at += 4 + length
    return compressed, size, False


def _inflate_stream(data, start):
    """Inflates from start until the deflate stream ends; returns the
    contents and where the stream ended."""
    inflater = zlib.decompressobj(-15)
    out = []
    at = start
    while not inflater.eof:
        if at >= len(data):
            raise Refused("deflate stream cut short")
        piece = data[at:at + 65536]
        try:
            out.append(inflater.decompress(piece))
        except zlib.error as error:
            raise Refused(f"deflate: {error}")
        at += len(piece)
    return b"".join(out), at - len(inflater.unused_data)


def _read_descriptor(data, at, zip64):
    if data[at:at + 4] == DESCRIPTOR_SIG:
        at += 4
    width = 8 if zip64 else 4
    crc = _le(data, at, 4)
    compressed = _le(data, at + 4, width)
    size = _le(data, at + 4 + width, width)
    return crc, compressed, size, at + 4 + 2 * width


def _stored_by_descriptor(data, start):
    """A stored member of unknown size: the first descriptor signature whose
    compressed size matches the bytes before it ends the data."""
    at = start
    while True:
        found = data.find(DESCRIPTOR_SIG, at)
        if found < 0:
            raise Refused("no data descriptor after a stored member")
        if found + 16 <= len(data) and _le(data, found + 8, 4) == found - start:
            return data[start:found], found
        at = found + 1


def read_walker(archive, scratch=None):
    with open(archive, "rb") as f:
        data = f.read()
    found = {}
    at = 0
    while data[at:at + 4] == LOCAL_SIG:
        flags = _le(data, at + 6, 2)
        method = _le(data, at + 8, 2)
        crc = _le(data, at + 14, 4)
        name_length = _le(data, at + 26, 2)
        extra_length = _le(data, at + 28, 2)
        name = member_name(data[at + 30:at + 30 + name_length], flags)
        extra = data[at + 30 + name_length:at + 30 + name_length + extra_length]
        compressed, size, zip64 = _zip64_sizes(extra, _le(data, at + 18, 4), _le(data, at + 22, 4))
        start = at + 30 + name_length + extra_length
        if flags & 0x41:
            raise Refused(f"{name}: encrypted")
        descriptor = bool(flags & 0x08)
        if method == 8:
            # The stream's own end says where the member ends, whatever
            # size the header declares.
            contents, end = _inflate_stream(data, start)
        elif method == 0:
            if descriptor:
                contents, end = _stored_by_descriptor(data, start)
            else:
                if start + compressed > len(data):
                    raise Refused(f"{name}: cut short")
                contents, end = data[start:start + compressed], start + compressed
        else:
            raise Refused(f"{name}: method {method}")
        if descriptor:
            crc, _, size, end = _read_descriptor(data, end, zip64)
        if len(contents) != size or zlib.crc32(contents) != crc:
            raise Refused(f"{name}: size or CRC wrong")
        if not name.endswith("/"):
            found[name] = contents
        at = end
    return found


def read_pkunzip(tools):
    """PKUNZIP -dq, the reference."""
    def read(archive, scratch):
        out = os.path.join(tempfile.mkdtemp(dir=scratch), "OUT")
        try:
            done = tools.pkunzip(["-dq", archive, out])
            if done.status != 0:
                raise Refused(f"status {done.status}: " + done.err.decode(errors="replace").strip())
            return _tree(out)
        finally:
            shutil.rmtree(os.path.dirname(out), ignore_errors=True)
    return read


def other_readers():
    return {"unzip": read_unzip, "zipfile": read_zipfile, "bsdtar": read_bsdtar,
            "bsdtar stream": read_bsdtar_stream, "walker": read_walker}
