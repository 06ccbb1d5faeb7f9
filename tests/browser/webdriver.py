"""A headless Chromium driven through chromedriver's W3C WebDriver protocol,
with nothing but Python's standard library: the verifier page's tests and its
benchmark open it, pick an archive and read the verdict like a person."""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.request

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-dev-shm-usage"]


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Browser:
    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="qel-chromium-")
        self.port = _free_port()
        self.log = open(os.path.join(self.profile, "chromedriver.log"), "w")
        self.driver = subprocess.Popen(["chromedriver", "--port=%d" % self.port], stdout=self.log,
                                       stderr=subprocess.STDOUT)
        self.session = None
        try:
            deadline = time.time() + 30
            while True:
                try:
                    self._call("GET", "/status")
                    break
                except OSError:
                    if time.time() > deadline:
                        raise
                    time.sleep(0.1)
            options = {"binary": shutil.which("chromium") or "/usr/bin/chromium",
                       "args": FLAGS + ["--user-data-dir=" + os.path.join(self.profile, "profile")]}
            created = self._call("POST", "/session", {"capabilities": {"alwaysMatch": {
                "browserName": "chrome", "goog:chromeOptions": options}}})
            self.session = "/session/" + created["sessionId"]
        except BaseException:
            self.close()
            raise

    def _call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=600) as response:
                return json.loads(response.read())["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError("WebDriver %s %s: %s" % (method, path, error.read().decode(errors="replace")))

    def open(self, page, query=""):
        self._call("POST", self.session + "/url", {"url": "file://" + os.path.abspath(page) + query})

    def element(self, css):
        return self._call("POST", self.session + "/element", {"using": "css selector", "value": css})[ELEMENT]

    def text(self, css):
        return self._call("GET", self.session + "/element/%s/text" % self.element(css))

    def attribute(self, css, name):
        return self._call("GET", self.session + "/element/%s/attribute/%s" % (self.element(css), name))

    def pick(self, css, path):
        self._call("POST", self.session + "/element/%s/value" % self.element(css), {"text": os.path.abspath(path)})

    def script(self, source, *args):
        return self._call("POST", self.session + "/execute/sync", {"script": source, "args": list(args)})

    def close(self):
        try:
            if self.session:
                self._call("DELETE", self.session)
        except (OSError, RuntimeError):
            pass
        self.driver.terminate()
        try:
            self.driver.wait(10)
        except subprocess.TimeoutExpired:
            self.driver.kill()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


def check(browser, page, archive, query="", timeout=600):
    """Opens the page afresh, picks the archive and waits for the verdict:
    (state, verdict text, board, fingerprint, signed, seconds)."""
    browser.open(page, query)
    browser.pick("#archive", archive)
    return verdict(browser, timeout)


def watch_shown(browser, css):
    """Has the page remember whether the element is ever shown (its hidden
    attribute taken away), however briefly: polling from outside can miss a
    progress bar that a fast machine shows for a moment only."""
    browser.script("""
        const element = document.querySelector(arguments[0]);
        window.qelShown = !element.hidden;
        new MutationObserver(() => { if (!element.hidden) window.qelShown = true; })
            .observe(element, {attributes: true, attributeFilter: ["hidden"]});""", css)


def verdict(browser, timeout=600, watch=None):
    """Waits for the page's verdict and reads it; "watched" says whether the
    element watch (a CSS selector) was shown on the way (seen by
    watch_shown, when it was called before the archive was picked, or by
    polling)."""
    deadline = time.time() + timeout
    watched = False
    while True:
        if watch and not watched:
            watched = browser.attribute(watch, "hidden") is None or browser.script("return window.qelShown === true")
        state = browser.attribute("#verdict", "data-state")
        if state not in (None, "", "checking"):
            break
        if time.time() > deadline:
            raise TimeoutError("no verdict: %s" % browser.text("#verdict"))
        time.sleep(0.05)
    if watch and not watched:  # shown and hidden again since the last look
        watched = browser.script("return window.qelShown === true")
    return {"state": state, "text": browser.text("#verdict"), "board": browser.text("#board"),
            "fingerprint": browser.text("#fingerprint"), "signed": browser.text("#signed"),
            "reason": browser.text("#reason"), "seconds": float(browser.attribute("#verdict", "data-seconds") or 0),
            "watched": watched}
