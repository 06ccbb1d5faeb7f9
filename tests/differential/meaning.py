"""Comparing what the readers make of one archive with what PKUNZIP unpacks."""

import os
import shutil
from pathlib import Path

import readers


def name_key(name):
    """A member name without its non-ASCII characters. Each reader renders
    them in a charset of its own: Info-ZIP turns CP437 names into Latin-1,
    bsdtar keeps the raw bytes, zipfile decodes them as CP437 and libzip
    takes unflagged names that are valid UTF-8 for UTF-8; none of that is in
    PKUNZIP's power. Every other difference in a name counts."""
    return "".join(c for c in name if ord(c) < 128)


def normalised(found):
    return {name_key(name): data for name, data in found.items()}


def describe_difference(reference, other):
    only_ref = sorted(set(reference) - set(other))
    only_other = sorted(set(other) - set(reference))
    changed = sorted(n for n in set(reference) & set(other) if reference[n] != other[n])
    parts = []
    if only_other:
        parts.append("finds " + ", ".join(only_other) + " that PKUNZIP does not unpack")
    if only_ref:
        parts.append("misses " + ", ".join(only_ref))
    if changed:
        parts.append("reads other bytes for " + ", ".join(changed))
    return "; ".join(parts)


def disagreements(tools, archive, scratch, all_members_shown=True):
    """[problem] for a verified archive: every reader must read what
    PKUNZIP -dq unpacks (and -cm shows), or refuse the archive."""
    problems = []
    try:
        unpacked = readers.read_pkunzip(tools)(archive, scratch)
    except readers.Refused as refusal:
        return [f"PKUNZIP -t verifies it but -dq refuses it: {refusal}"], None
    names = sorted(unpacked)
    for name in names if all_members_shown else names[:1]:
        shown = tools.pkunzip(["-cm", archive, os.fsencode(name)])
        if shown.status != 0 or shown.out != unpacked[name]:
            problems.append(f"PKUNZIP -cm {name} shows other bytes than -dq unpacks (status {shown.status})")
    reference = normalised(unpacked)
    for reader_name, read in readers.other_readers().items():
        try:
            found = normalised(read(archive, scratch))
        except readers.Refused:
            continue
        if found != reference:
            problems.append(f"{reader_name} {describe_difference(reference, found)}")
    return problems, reference


class KeptFailures:
    """The archives of failed cases, kept in the build tree for inspection."""

    def __init__(self, folder):
        self.folder = Path(folder)
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder.mkdir(parents=True)
        self.count = 0

    def keep(self, label, data, problems):
        self.count += 1
        safe = "".join(c if c.isalnum() or c in "-_." else "_" for c in label)
        (self.folder / (safe + ".zip")).write_bytes(data)
        (self.folder / (safe + ".txt")).write_text("\n".join(problems) + "\n")
        return self.folder / (safe + ".zip")


def fresh_dir(parent, name):
    path = Path(parent) / name
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path
