"""Checking a version 5 mark by the steps docs/MARK.md gives, and nothing
else: Python's hashlib for SHA-256 and BLAKE2b, and Ed25519 verification
written out from RFC 8032. The doc's worked example is made and checked with
it (see test_mark_example.py)."""

import hashlib
import struct

MIB = 1 << 20


def le(data, at, size):
    return int.from_bytes(data[at:at + size], "little")


def end_record(data):
    """E and C: the last end record whose comment lies inside the file and
    with no more than a comment's length of bytes after it."""
    for at in range(len(data) - 22, max(-1, len(data) - 22 - 65535 - 20) - 1, -1):
        if data[at:at + 4] != b"PK\x05\x06":
            continue
        after = len(data) - at - 22
        if le(data, at + 20, 2) <= after <= 65535:
            return at, le(data, at + 20, 2)
    raise ValueError("no end record")


def directory(data, e):
    """D, the directory's size and its number of entries (ZIP64 values when
    the end record's are saturated)."""
    entries, size, offset = le(data, e + 10, 2), le(data, e + 12, 4), le(data, e + 16, 4)
    if entries == 0xFFFF or size == 0xFFFFFFFF or offset == 0xFFFFFFFF:
        assert data[e - 20:e - 16] == b"PK\x06\x07"
        z = le(data, e - 12, 8)
        assert data[z:z + 4] == b"PK\x06\x06"
        entries, size, offset = le(data, z + 32, 8), le(data, z + 40, 8), le(data, z + 48, 8)
    return offset, size, entries


def mark_field(data, d):
    """Where the data of the mark field (0x4C51) of the first directory
    entry starts, and its length."""
    assert data[d:d + 4] == b"PK\x01\x02"
    n, x = le(data, d + 28, 2), le(data, d + 30, 2)
    at = d + 46 + n
    while at + 4 <= d + 46 + n + x:
        fid, length = le(data, at, 2), le(data, at + 2, 2)
        if fid == 0x4C51:
            return at + 4, length
        at += 4 + length
    return None


def parse_mark(field):
    mark = {"magic": field[0:4], "version": field[4], "key": field[5:37], "fingerprint": field[37:53],
            "signed_at": le(field, 53, 8), "board_length": field[61]}
    n = mark["board_length"]
    mark["board"] = field[62:62 + n]
    mark["stated"] = field[62 + n:94 + n]
    mark["signature"] = field[94 + n:158 + n]
    assert len(field) == 158 + n
    return mark


def fingerprint_text(key):
    h = hashlib.blake2b(key, digest_size=16).hexdigest()
    return " ".join(h[i:i + 4] for i in range(0, 32, 4))


def chunk_digests(data, d):
    return [hashlib.sha256(data[at:min(at + MIB, d)]).digest() for at in range(0, d, MIB)]


def front_digest(data, d):
    return hashlib.sha256(b"QEL front\0" + struct.pack("<Q", d) + b"".join(chunk_digests(data, d))).digest()


def tail_bytes(data, d, e, field_at, field_length):
    t = bytearray(data[d:e + 20])
    t[field_at - d:field_at - d + field_length] = bytes(field_length)
    return bytes(t)


def tail_digest(data, d, e, field_at, field_length):
    return hashlib.sha256(b"QEL tail\0" + tail_bytes(data, d, e, field_at, field_length)).digest()


def signed_message(mark, front, tail):
    return (b"QEL authenticity mark\0" + bytes([mark["version"]]) + mark["key"] + struct.pack("<Q", mark["signed_at"]) +
            bytes([mark["board_length"]]) + mark["board"] + front + tail)


# ---------- Ed25519 verification, RFC 8032 section 5.1.7 ----------
P = 2 ** 255 - 19
L = 2 ** 252 + 27742317777372353535851937790883648493
D_CURVE = -121665 * pow(121666, P - 2, P) % P
SQRT_M1 = pow(2, (P - 1) // 4, P)


def _add(p, q):
    x1, y1, z1, t1 = p
    x2, y2, z2, t2 = q
    a, b = (y1 - x1) * (y2 - x2) % P, (y1 + x1) * (y2 + x2) % P
    c, dd = 2 * t1 * t2 * D_CURVE % P, 2 * z1 * z2 % P
    e, f, g, h = b - a, dd - c, dd + c, b + a
    return e * f % P, g * h % P, f * g % P, e * h % P


def _times(point, n):
    result = (0, 1, 1, 0)
    while n:
        if n & 1:
            result = _add(result, point)
        point, n = _add(point, point), n >> 1
    return result


def _decode(s):
    y = int.from_bytes(s, "little")
    sign, y = y >> 255, y & ((1 << 255) - 1)
    if y >= P:
        return None
    x2 = (y * y - 1) * pow(D_CURVE * y * y + 1, P - 2, P) % P
    x = pow(x2, (P + 3) // 8, P)
    if (x * x - x2) % P:
        x = x * SQRT_M1 % P
    if (x * x - x2) % P or (x == 0 and sign):
        return None
    if x & 1 != sign:
        x = P - x
    return x, y, 1, x * y % P


BASE = _decode((4 * pow(5, P - 2, P) % P).to_bytes(32, "little"))


def ed25519_verify(key, signature, message):
    a, r = _decode(key), _decode(signature[:32])
    s = int.from_bytes(signature[32:], "little")
    if a is None or r is None or s >= L:
        return False
    k = int.from_bytes(hashlib.sha512(signature[:32] + key + message).digest(), "little") % L
    left, right = _times(BASE, s), _add(r, _times(a, k))
    return (left[0] * right[2] - right[0] * left[2]) % P == 0 and (left[1] * right[2] - right[1] * left[2]) % P == 0


def check(data):
    """Every value the doc's example lists, for a version 5 archive."""
    e, c = end_record(data)
    d, size, entries = directory(data, e)
    field_at, field_length = mark_field(data, d)
    mark = parse_mark(data[field_at:field_at + field_length])
    front = front_digest(data, d)
    tail = tail_digest(data, d, e, field_at, field_length)
    message = signed_message(mark, front, tail)
    return {
        "D": d, "E": e, "C": c, "file size": len(data), "directory size": size, "entries": entries,
        "mark field": field_at, "mark field length": field_length, "version": mark["version"],
        "public key": mark["key"].hex(), "fingerprint": fingerprint_text(mark["key"]),
        "fingerprint in the field": mark["fingerprint"].hex(), "signing time": mark["signed_at"],
        "board name": mark["board"].decode("cp437"),
        "chunk digests": [h.hex() for h in chunk_digests(data, d)], "front digest": front.hex(),
        "stated front digest": mark["stated"].hex(), "tail digest": tail.hex(),
        "signed message": message.hex(), "signature": mark["signature"].hex(),
        "verified": mark["stated"] == front and
        ed25519_verify(mark["key"], mark["signature"], message),
    }
