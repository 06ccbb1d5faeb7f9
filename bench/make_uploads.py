#!/usr/bin/env python3
"""Writes the end-to-end benchmark's uploads and signatures, the same on every run.

make_uploads.py UPLOADS_DIR DATABASE_DIR

Uploads: 50 BBS uploads, about 136 MB zipped and 1,326 members in all: 40
small ones (up to 2 MB), 8 of 2-10 MB and 2 of 20-40 MB. Each holds a
FILE_ID.DIZ and a mix of text (manuals, listings: deflates to under half),
program-like binaries (code and tables between runs of zeros: to about three
fifths) and data that does not compress (pictures, sound, archives); about
a third keep some members in folders, which QEL scans one SCAN call apiece.

Signatures: 300,000, in the proportions of ClamAV's own databases: nine
in ten are whole-file hashes (MD5 with the file size, some SHA-256), one in
ten a body pattern. The hashes cost the daemon one hash of every file whose
size some signature names (their sizes follow the uploads' own spread, so
most members get hashed, as with the real database) and a lookup; the body
patterns make it run every byte through its pattern matcher, whose cost
grows with their number, and a tenth of them carry a gap or a wildcard, as
real ones do. With this mix SCAN takes four fifths of QEL's batch run (80 %
in the run of 2026-12-13, the share the benchmark was planned on); with a
third of body patterns the scan alone took nineteen twentieths of it, so
that everything else hardly showed.
"""
import os
import random
import sys
import zipfile

SEED = 2612
HASH_MD5 = 230_000
HASH_SHA256 = 40_000
BODY = 30_000

# A vocabulary of 4,000 made-up words: text that deflates as manuals do.
_letters = random.Random(SEED - 1)
WORDS = [bytes(_letters.choice(b"etaoinshrdlucmfwypvbgk") for _ in range(_letters.randint(2, 9))) for _ in range(4000)]
# Compressed size per raw byte, to aim each upload at its zipped size.
RATIO = {"text": 0.45, "binary": 0.62, "data": 1.0}


def text(rng, size):
    lines = []
    total = 0
    while total < size:
        line = b" ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 14))) + b"\r\n"
        lines.append(line)
        total += len(line)
    return b"".join(lines)[:size]


def binary(rng, size):
    # Code and tables among zero runs: roughly what a DOS program deflates to.
    out = bytearray()
    table = rng.randbytes(256)
    while len(out) < size:
        pick = rng.random()
        if pick < 0.45:
            out += rng.randbytes(rng.randint(32, 200))
        elif pick < 0.75:
            out += bytes(rng.randint(16, 160))
        else:
            at = rng.randint(0, 200)
            out += table[at:at + rng.randint(16, 56)]
    return bytes(out[:size])


def content(rng, kind, size):
    if kind == "text":
        return text(rng, size)
    if kind == "binary":
        return binary(rng, size)
    return rng.randbytes(size)


EXTENSIONS = {"text": ["TXT", "DOC", "NFO", "LST", "BAS", "PAS"],
              "binary": ["EXE", "COM", "OVL", "DLL", "DRV", "BIN"],
              "data": ["DAT", "GIF", "PCX", "VOC", "MOD", "ZIP"]}
FOLDERS = ["DOCS", "DATA", "SOUNDS", "LEVELS", "SRC"]


def upload(rng, path, zipped, members):
    """One upload of about `zipped` bytes and exactly `members` members."""
    weights = [rng.lognormvariate(0, 1.2) for _ in range(members - 1)]
    kinds = [rng.choices(["text", "binary", "data"], [0.4, 0.35, 0.25])[0] for _ in weights]
    # Weigh by what each member adds to the zipped size.
    scale = (zipped - 400) / sum(weights)
    folders = rng.sample(FOLDERS, rng.randint(1, 2)) if rng.random() < 0.35 else []
    used = set()
    stamp = (1994, rng.randint(1, 12), rng.randint(1, 28), 12, 0, 0)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        name = os.path.basename(path)[:-4]
        info = zipfile.ZipInfo("FILE_ID.DIZ", stamp)
        archive.writestr(info, b"%s - a benchmark upload\r\nGenerated, seed %d\r\n" % (name.encode(), SEED),
                         zipfile.ZIP_DEFLATED)
        for i, (weight, kind) in enumerate(zip(weights, kinds)):
            size = max(16, int(weight * scale / RATIO[kind]))
            member = "%s%03d.%s" % (kind[:4].upper(), i, rng.choice(EXTENSIONS[kind]))
            while member in used:
                member = "X" + member
            used.add(member)
            if folders and rng.random() < 0.5:
                member = rng.choice(folders) + "/" + member
            info = zipfile.ZipInfo(member, stamp)
            archive.writestr(info, content(rng, kind, size), zipfile.ZIP_DEFLATED)


def uploads(folder):
    rng = random.Random(SEED)
    os.makedirs(folder, exist_ok=True)
    plan = []  # (zipped bytes, members)
    for _ in range(40):
        plan.append((int(rng.lognormvariate(13.05, 0.8)), rng.randint(5, 30)))
    for _ in range(8):
        plan.append((rng.randint(3_000_000, 10_000_000), rng.randint(30, 60)))
    for _ in range(2):
        plan.append((rng.randint(28_000_000, 40_000_000), 0))
    # Small ones stay small; the two large ones take the members left to reach 1,326.
    plan = [(min(max(z, 30_000), 1_900_000), m) if i < 40 else (z, m) for i, (z, m) in enumerate(plan)]
    left = 1326 - sum(m for _, m in plan)
    plan[48] = (plan[48][0], left // 2)
    plan[49] = (plan[49][0], left - left // 2)
    for i, (zipped, members) in enumerate(plan):
        upload(rng, os.path.join(folder, "UPL%02d.ZIP" % i), zipped, members)


def signatures(folder):
    rng = random.Random(SEED + 1)
    os.makedirs(folder, exist_ok=True)
    # Sizes spread like the uploads' members, so that a real share of them is hashed.
    def size():
        return max(16, int(rng.lognormvariate(10.5, 1.6)))
    with open(os.path.join(folder, "bench.hdb"), "w") as out:
        for i in range(HASH_MD5):
            out.write("%s:%d:Bench.Md5.%d\n" % (rng.randbytes(16).hex(), size(), i))
    with open(os.path.join(folder, "bench.hsb"), "w") as out:
        for i in range(HASH_SHA256):
            out.write("%s:%d:Bench.Sha256.%d\n" % (rng.randbytes(32).hex(), size(), i))
    with open(os.path.join(folder, "bench.ndb"), "w") as out:
        for i in range(BODY):
            length = rng.randint(8, 20)
            pattern = rng.randbytes(length).hex()
            shape = rng.random()
            cut = rng.randint(3, length - 4) * 2  # at least three plain bytes either side
            if shape < 0.05:  # a gap of a few bytes
                pattern = pattern[:cut] + "{%d-%d}" % (rng.randint(0, 4), rng.randint(5, 20)) + pattern[cut:]
            elif shape < 0.10:  # one byte that varies
                pattern = pattern[:cut] + "??" + pattern[cut + 2:]
            out.write("Bench.Body.%d:0:*:%s\n" % (i, pattern))


if __name__ == "__main__":
    uploads(sys.argv[1])
    signatures(sys.argv[2])
