"""The shipped PKZIP and PKUNZIP, run in a scratch drive C: of their own.

Every run gets the scratch directory as drive C: (QEL_DRIVES), a signing key
of the test's own (QEL_SIGNING_KEY) and a board name, as the C++ tool tests
give them; paths are passed as host paths under that drive. A run that a
sanitizer stops, that dies by a signal or that hangs is a fault of the tool
and raises ToolCrash, whatever the archive was.
"""

import os
import subprocess
from dataclasses import dataclass
from pathlib import Path

EXIT_OK, EXIT_FAILURE, EXIT_USAGE, EXIT_NO_MARK, EXIT_BROKEN = 0, 1, 2, 3, 4

COMMENT = b"Night Owl BBS - 9600 baud\r\nCall (555) 010-0199\r\n"
AD_TEXT = b"Downloaded from Night Owl BBS\r\n"
TIMEOUT = 60


class ToolCrash(Exception):
    """A tool crashed, tripped a sanitizer or hung."""


@dataclass
class Run:
    status: int
    out: bytes
    err: bytes


class Tools:
    def __init__(self, build_dir, scratch, leak_checks=True):
        self.tools_dir = Path(build_dir) / "tools"
        self.scratch = Path(scratch)
        key_dir = self.scratch / "key"
        key_dir.mkdir(parents=True, exist_ok=True)
        self.ad_file = self.scratch / "AD.TXT"
        self.ad_file.write_bytes(AD_TEXT)
        self.env = dict(os.environ,
                        QEL_SIGNING_KEY=str(key_dir / "QELMARK.KEY"),
                        QEL_BOARD_NAME="Night Owl BBS",
                        QEL_DRIVES="C=" + str(self.scratch),
                        TZ="UTC", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        if not leak_checks:
            # LeakSanitizer's exit scan is a third of a short run's time.
            self.env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        # The first stamp makes the key; made here so that parallel runs
        # never race to create it.
        made = self._run("PKZIP", ["-!f"])
        if made.status != 0:
            raise ToolCrash("PKZIP -!f failed: " + made.err.decode(errors="replace"))

    def _run(self, tool, args, stdin=b""):
        argv = [str(self.tools_dir / tool)] + [a if isinstance(a, bytes) else str(a) for a in args]
        try:
            done = subprocess.run(argv, input=stdin, capture_output=True, cwd=self.scratch,
                                  env=self.env, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise ToolCrash(f"{tool} {' '.join(map(repr, args))}: no end after {TIMEOUT} s")
        if done.returncode < 0 or b"Sanitizer" in done.stderr or b"runtime error:" in done.stderr:
            raise ToolCrash(f"{tool} {' '.join(map(repr, args))}: status {done.returncode}\n"
                            + done.stderr.decode(errors="replace")[-3000:])
        return Run(done.returncode, done.stdout, done.stderr)

    def pkzip(self, args, stdin=b""):
        return self._run("PKZIP", args, stdin)

    def pkunzip(self, args):
        return self._run("PKUNZIP", args)

    # The forms QEL's run uses.
    def stamp_adding(self, archive):
        return self.pkzip(["-!a", archive, self.ad_file])

    def stamp_deleting_nothing(self, archive):
        return self.pkzip(["-!d", archive, "QEL.PRO"])

    def set_comment(self, archive, comment=COMMENT):
        return self.pkzip(["-!z", archive], stdin=comment)

    def test(self, archive):
        return self.pkunzip(["-t", archive])

    def verified(self, archive):
        return self.test(archive).status == EXIT_OK
