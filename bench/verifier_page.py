#!/usr/bin/env python3
"""Times the verifier page (web/verify.html, in headless Chromium) against
PKUNZIP -t on the same stamped archive of about 50 MB, side by side in one
run, and prints the ratio (page time divided by PKUNZIP's; the goal is 3 or
less). The page's time runs from the pick to the verdict, as the page itself
measures it; PKUNZIP's is the whole run. Each figure is the median of
REPEATS turns (default 5), the two taking turns.
Usage: [SIZE_MB=50] [REPEATS=5] bench/verifier_page.py [BUILD_DIR]
  (BUILD_DIR defaults to build/, built as a release build when missing)"""

import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(top, "tests", "browser"))
sys.path.insert(0, os.path.join(top, "tests", "markdoc"))
import mark_format  # noqa: E402
import webdriver  # noqa: E402

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build"))
if not os.access(os.path.join(build, "tools", "PKUNZIP"), os.X_OK):
    subprocess.run(["cmake", "-S", top, "-B", build, "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", "2", "--target", "PKZIP", "PKUNZIP"], check=True,
                   stdout=subprocess.DEVNULL)
size_mb, repeats = int(os.environ.get("SIZE_MB", "50")), int(os.environ.get("REPEATS", "5"))

work = tempfile.mkdtemp(prefix="verifier-bench-")
try:
    env = dict(os.environ, QEL_SIGNING_KEY=os.path.join(work, "QELMARK.KEY"), QEL_BOARD_NAME="Bench BBS", TZ="UTC")
    folder = os.path.join(work, "content")
    os.makedirs(folder)
    random.seed(7)
    words = [b"board", b"file", b"archive", b"modem", b"sysop", b"door", b"node", b"baud", b"upload", b"ansi"]
    sample = bytearray()
    while len(sample) < 1000 * 1024:
        sample += b" ".join(random.choice(words) for _ in range(12)) + b"\r\n"
    for i in range(size_mb):
        # half incompressible, half text: each file adds about 1 MB to the archive
        with open(os.path.join(folder, "F%03d.BIN" % i), "wb") as f:
            f.write(os.urandom(820 * 1024) + bytes(sample[i:]) + bytes(sample[:i]))
    archive = os.path.join(work, "BENCH.ZIP")
    subprocess.run(["zip", "-q", "-r", archive, "."], cwd=folder, check=True)
    subprocess.run([os.path.join(build, "tools", "PKZIP"), "-!d", archive, "QEL.PRO"], cwd=work, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(archive, "rb") as f:
        data = f.read()
    megabytes = len(data) / 1e6
    field_at, _ = mark_format.mark_field(data, mark_format.directory(data, mark_format.end_record(data)[0])[0])
    version = data[field_at + 4]
    del data

    browser = webdriver.Browser()
    try:
        page = os.path.join(top, "web", "verify.html")
        pkunzip, verifier = [], []
        for turn in range(repeats):
            for which in (("page", "pkunzip") if turn % 2 == 0 else ("pkunzip", "page")):
                if which == "pkunzip":
                    started = time.perf_counter()
                    done = subprocess.run([os.path.join(build, "tools", "PKUNZIP"), "-t", archive], cwd=work, env=env,
                                          capture_output=True)
                    pkunzip.append(time.perf_counter() - started)
                    assert done.returncode == 0, done.stdout + done.stderr
                else:
                    seen = webdriver.check(browser, page, archive)
                    assert seen["state"] == "verified", seen
                    verifier.append(seen["seconds"])
    finally:
        browser.close()
    a, b = statistics.median(pkunzip), statistics.median(verifier)
    print("archive: %.1f MB, mark version %d" % (megabytes, version))
    print("PKUNZIP -t: %.3f s   page: %.3f s   page / PKUNZIP: %.2f (goal: 3 or less)" % (a, b, b / a))
finally:
    shutil.rmtree(work, ignore_errors=True)
