#!/usr/bin/env python3
"""One archive, one meaning: what the mark vouches for, every reader reads.

For every archive that PKZIP stamps and PKUNZIP -t then verifies, each ZIP
reader (Info-ZIP unzip, Python's zipfile, bsdtar on the file and on a pipe,
and a streaming local-header walker: see readers.py) must find the same
members with the same bytes as PKUNZIP -dq unpacks and -cm shows, or refuse
the archive. A reader that reads anything else is the attack the mark must
stop: an archive "Verified!" by PKUNZIP that unpacks to something else
elsewhere.

The archives (corpus.py):
  crafted   built to make readers disagree, stamped by each of QEL's forms
            (-!a with an ad file, -!d of a name that matches nothing, -!z on
            an unstamped archive), then given a comment in place by -!z;
            and changes made to a stamped archive after the stamp
  ordinary  Info-ZIP and zipfile archives, which must be stamped and verified
  mutants   a seeded fuzz of a few seeds: mutants of unstamped seeds go
            through -!d first; mutants of stamped seeds go straight to -t,
            and one that still verifies must unpack to what was signed, and
            differ from the seed in nothing but the comment (its length, its
            bytes and any bytes after it)

Usage: test_one_meaning.py BUILD_DIR [MUTANTS]. Each failing archive is kept
in BUILD_DIR/differential-failures/one-meaning/ with a note of what differed.
QEL_DIFFERENTIAL_MUTANTS overrides the number of mutants (default 2000).
"""

import os
import shutil
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import corpus  # noqa: E402
import meaning  # noqa: E402
import readers  # noqa: E402
from tools import EXIT_OK, ToolCrash, Tools  # noqa: E402

SHOWN_FAILURES = 80

STAMP_FORMS = {
    "stamp-ad": Tools.stamp_adding,
    "stamp-delete-nothing": Tools.stamp_deleting_nothing,
    "stamp-by-comment": Tools.set_comment,
}


class Run:
    def __init__(self, build_dir):
        self.scratch = Path(tempfile.mkdtemp(prefix="qel-differential-", dir="/dev/shm"
                                             if os.access("/dev/shm", os.W_OK) else None))
        self.tools = Tools(build_dir, self.scratch)
        # The fuzz runs the tools thousands of times: without the leak scan
        # at each exit (the fixed corpus keeps it).
        self.fuzz_tools = Tools(build_dir, self.scratch, leak_checks=False)
        self.kept = meaning.KeptFailures(Path(build_dir) / "differential-failures" / "one-meaning")
        self.failures = []
        self.counts = {}
        self.outcomes = {}  # fixed corpus: case -> what each form made of it
        self.lock = threading.Lock()

    def count(self, what):
        with self.lock:
            self.counts[what] = self.counts.get(what, 0) + 1

    def fail(self, label, data, problems):
        with self.lock:
            kept = self.kept.keep(label, data, problems)
            self.failures.append((label, problems, kept))

    def work(self, label):
        return meaning.fresh_dir(self.scratch / "work", "".join(c if c.isalnum() else "_" for c in label))

    def compare(self, label, archive, must_verify=False, signed=None, tools=None):
        """Tests archive with PKUNZIP -t and, when it verifies, compares the
        readers. Returns the outcome: "-t N" (not verified, status N), "ok"
        or "DIFFER"."""
        tools = tools or self.tools
        data = archive.read_bytes()
        try:
            tested = tools.test(archive)
            if tested.status != EXIT_OK:
                if must_verify:
                    self.fail(label, data, [f"PKUNZIP -t status {tested.status}: " +
                                            (tested.out + tested.err).decode(errors="replace").strip()])
                return f"-t {tested.status}"
            self.count("verified")
            problems, reference = meaning.disagreements(tools, archive, archive.parent,
                                                        all_members_shown=tools is self.tools)
            if signed is not None and reference is not None and reference != signed:
                problems.append("verified, but unpacks to something else than was signed: " +
                                meaning.describe_difference(signed, reference))
        except ToolCrash as crash:
            problems = [f"tool crash: {crash}"]
        if problems:
            self.fail(label, data, problems)
            return "DIFFER"
        return "ok"

    def stamp_then_compare(self, name, data, ordinary):
        """Every stamp form, then a comment change in place on the result:
        one line of outcomes."""
        outcomes = []
        for form, stamp in STAMP_FORMS.items():
            outcomes.append(f"{form} " + self.stamp_form(f"{name}/{form}", stamp, data, ordinary))
        self.outcomes[name] = "  ".join(outcomes)

    def stamp_form(self, label, stamp, data, ordinary):
        work = self.work(label)
        archive = work / "ARCHIVE.ZIP"
        archive.write_bytes(data)
        try:
            stamped = stamp(self.tools, archive)
        except ToolCrash as crash:
            self.fail(label, data, [f"tool crash: {crash}"])
            return "CRASH"
        if stamped.status != EXIT_OK:
            self.count("refused by PKZIP")
            if ordinary:
                self.fail(label, data, [f"PKZIP refused an ordinary archive: status {stamped.status}: "
                                        + stamped.err.decode(errors="replace").strip()])
            return f"refused {stamped.status}"
        self.count("stamped")
        first = self.compare(label, archive, must_verify=ordinary)
        try:
            commented = self.tools.set_comment(archive)
        except ToolCrash as crash:
            self.fail(label + "+comment", archive.read_bytes(), [f"tool crash: {crash}"])
            return first + ", comment CRASH"
        if commented.status != EXIT_OK:
            if ordinary:
                self.fail(label + "+comment", archive.read_bytes(),
                          ["PKZIP -!z refused a stamped archive: " + commented.err.decode(errors="replace")])
            return first + f", comment refused {commented.status}"
        return first + ", comment " + self.compare(label + "+comment", archive, must_verify=ordinary)

    def stamped_copy(self, name, data):
        """The archive stamped with the ad file and given a comment."""
        work = self.work("seed-" + name)
        archive = work / "ARCHIVE.ZIP"
        archive.write_bytes(data)
        for step in (self.tools.stamp_adding, self.tools.set_comment):
            done = step(archive)
            if done.status != EXIT_OK:
                raise SystemExit(f"cannot stamp the seed {name}: " + done.err.decode(errors="replace"))
        return archive.read_bytes()

    def changed_after_stamping(self):
        base = self.stamped_copy("after-stamping", corpus.assemble([
            corpus.Member(b"README.TXT", corpus.DECOY), corpus.Member(b"GAME.EXE", b"game" * 50, method=8)]))
        for name, change, _note in corpus.crafted_after_stamping():
            work = self.work(name)
            archive = work / "ARCHIVE.ZIP"
            archive.write_bytes(change(base))
            self.outcomes[name] = "changed after the stamp: " + self.compare(name, archive)

    def mutant(self, label, data, stamped_seed=None):
        """A mutant of an unstamped seed is stamped first; one of a stamped
        seed (bytes, meaning) goes straight to PKUNZIP -t."""
        work = self.work(label)
        archive = work / "ARCHIVE.ZIP"
        archive.write_bytes(data)
        if stamped_seed is None:
            try:
                stamped = self.fuzz_tools.stamp_deleting_nothing(archive)
            except ToolCrash as crash:
                self.fail(label, data, [f"tool crash: {crash}"])
                return
            if stamped.status != EXIT_OK:
                self.count("mutants refused by PKZIP")
                shutil.rmtree(work, ignore_errors=True)
                return
            self.count("mutants stamped")
        seed_bytes, seed_meaning = stamped_seed or (None, None)
        if not self.compare(label, archive, signed=seed_meaning, tools=self.fuzz_tools).startswith("-t"):
            self.count("mutants verified")
            if seed_bytes is not None and not comment_only_change(seed_bytes, data):
                self.fail(label, data, ["verified, though changed outside the comment: " +
                                        first_change(seed_bytes, data)])
        shutil.rmtree(work, ignore_errors=True)

    def fuzz(self, count):
        by_name = {c.name: c.data for c in corpus.ordinary()}
        seeds = [(n, by_name[n]) for n in ("infozip-deflated.zip", "infozip-streamed.zip",
                                           "zipfile-streamed.zip", "zipfile-stored.zip")]
        signed = {}
        stamped_seeds = []
        for name, data in seeds:
            stamped = self.stamped_copy(name, data)
            work = self.work("meaning-" + name)
            (work / "ARCHIVE.ZIP").write_bytes(stamped)
            signed["stamped-" + name] = meaning.normalised(
                readers.read_pkunzip(self.tools)(work / "ARCHIVE.ZIP", work))
            stamped_seeds.append(("stamped-" + name, stamped))
        jobs = [(label, data, None) for _seed, label, data in corpus.mutants(seeds, count // 2, seed=20)]
        jobs += [(label, data, (dict(stamped_seeds)[seed], signed[seed]))
                 for seed, label, data in corpus.mutants(stamped_seeds, count - count // 2, seed=21)]
        in_parallel(lambda job: self.mutant(*job), jobs)


def comment_only_change(seed, mutant):
    """Whether mutant is seed with another comment (its length, its bytes
    and any bytes after it), the one change of a stamped archive that keeps
    its mark."""
    return mutant.startswith(seed[:corpus.layout(seed).end + 20])


def first_change(seed, mutant):
    at = next((i for i, (a, b) in enumerate(zip(seed, mutant)) if a != b), min(len(seed), len(mutant)))
    view = corpus.layout(seed)
    region = ("in front of the directory" if at < view.directory else "in the directory" if at < view.end
              else "in the end record")
    return f"first changed byte at offset {at}, {region} (end record at {view.end})"


def in_parallel(work, jobs):
    """Two at a time: the machine has two cores, and most of the time goes
    to the programs started."""
    with ThreadPoolExecutor(max_workers=2) as pool:
        for _ in pool.map(work, jobs):
            pass


def main():
    build_dir = Path(sys.argv[1]).resolve()
    count = int(sys.argv[2] if len(sys.argv) > 2 else os.environ.get("QEL_DIFFERENTIAL_MUTANTS", 2000))
    run = Run(build_dir)
    started = time.monotonic()
    try:
        cases = [(c, False) for c in corpus.crafted_before_stamping()] + [(c, True) for c in corpus.ordinary()]
        in_parallel(lambda job: run.stamp_then_compare(job[0].name, job[0].data, ordinary=job[1]), cases)
        run.changed_after_stamping()
        fixed = time.monotonic()
        run.fuzz(count)
    finally:
        shutil.rmtree(run.scratch, ignore_errors=True)
    ended = time.monotonic()
    print(f"crafted and ordinary archives: {fixed - started:.1f} s; {count} mutants: {ended - fixed:.1f} s")
    print("counts: " + ", ".join(f"{k} {v}" for k, v in sorted(run.counts.items())))
    print("outcomes (refused N: PKZIP's status; -t N: PKUNZIP -t's status; ok: verified and read alike):")
    for name in [case.name for case, _ in cases] + [name for name, _, _ in corpus.crafted_after_stamping()]:
        print(f"  {name:<30} {run.outcomes[name]}")
    for label, problems, kept in sorted(run.failures)[:SHOWN_FAILURES]:
        print(f"FAIL {label} (kept as {kept.name})")
        for problem in problems:
            print("    " + problem)
    if run.failures:
        print(f"{len(run.failures)} archive(s) failed (at most {SHOWN_FAILURES} shown); "
              f"all kept with notes in {run.kept.folder}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
