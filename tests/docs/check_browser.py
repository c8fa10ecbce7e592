"""Opens the built site in headless Chromium, as a reader would, and checks
that it renders: the index with its navigation, the search page with
results for a function's name, and that function's API entry. Every page's
browser log (failed loads, console errors, uncaught exceptions) must be
empty. Screenshots of the three pages are left in BUILD_DIR/docs/screenshots.

The browser is driven over its DevTools protocol on a pipe
(--remote-debugging-pipe: JSON messages ending in a NUL byte on fds 3 and
4), so no network port and no extra library is needed. Before the site, a
page with a missing picture and script is opened, to prove that the log
catches a failed load.

    check_browser.py CHROMIUM BUILD_DIR
"""
import base64
import fcntl
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--remote-debugging-pipe", "--window-size=1280,900", "--hide-scrollbars"]
TIMEOUT = 60  # seconds for any one answer of the browser


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Browser:
    def __init__(self, chromium, profile):
        # Both ends the child keeps are moved above 3 and 4 first, so that
        # moving them onto 3 and 4 cannot overwrite one with the other.
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        to_browser_r = self._high(to_browser_r)
        from_browser_w = self._high(from_browser_w)
        # The browser reads commands from fd 3 and writes answers to fd 4.
        self.process = subprocess.Popen(
            [chromium] + FLAGS + ["--user-data-dir=" + profile, "about:blank"],
            pass_fds=(3, 4),
            preexec_fn=lambda: (os.dup2(to_browser_r, 3), os.dup2(from_browser_w, 4)),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next = 0
        self.events = []

    @staticmethod
    def _high(fd):
        moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
        os.close(fd)
        return moved

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._from_browser], [], [], left)[0]:
                fail("the browser did not answer within %d s" % TIMEOUT)
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                fail("the browser closed its pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        self._next += 1
        message = {"id": self._next, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + TIMEOUT
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self._next:
                if "error" in answer:
                    fail("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_for(self, method, session, seconds=TIMEOUT):
        deadline = time.monotonic() + seconds
        for event in self.events:
            if event.get("method") == method and event.get("sessionId") == session:
                return
        while True:
            event = self._read_message(deadline)
            self.events.append(event)
            if event.get("method") == method and event.get("sessionId") == session:
                return

    def close(self):
        try:
            self.call("Browser.close")
        finally:
            try:
                self.process.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Tab:
    """One page: its log is what the protocol reports as failed or wrong."""

    def __init__(self, browser):
        self.browser = browser
        target = browser.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = browser.call("Target.attachToTarget", targetId=target,
                                    flatten=True)["sessionId"]
        for domain in ("Page", "Network", "Runtime", "Log"):
            browser.call(domain + ".enable", self.session)

    def open(self, url):
        self.browser.events.clear()
        self.browser.call("Page.navigate", self.session, url=url)
        self.browser.wait_for("Page.loadEventFired", self.session)
        # Let scripts that run after the load (the search) finish.
        for _ in range(50):
            if self.evaluate("document.readyState") == "complete":
                break
            time.sleep(0.1)

    def evaluate(self, expression):
        result = self.browser.call("Runtime.evaluate", self.session, expression=expression,
                                   returnByValue=True)
        return result.get("result", {}).get("value")

    def wait_until(self, expression, what, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return
            time.sleep(0.2)
        fail(what)

    def log(self):
        """The failed loads, console errors and exceptions reported so far."""
        problems = []
        urls = {}
        for event in self.browser.events:
            if event.get("sessionId") != self.session:
                continue
            method, params = event.get("method"), event.get("params", {})
            if method == "Network.requestWillBeSent":
                urls[params["requestId"]] = params["request"]["url"]
            elif method == "Network.loadingFailed":
                problems.append("failed load: %s %s" % (params.get("errorText"),
                                                        urls.get(params["requestId"], "")))
            elif method == "Network.responseReceived":
                response = params["response"]
                if response.get("status", 0) >= 400:
                    problems.append("HTTP %s: %s" % (response["status"], response["url"]))
            elif method == "Log.entryAdded" and params["entry"]["level"] in ("error", "warning"):
                entry = params["entry"]
                problems.append("%s: %s %s" % (entry["level"], entry.get("text"),
                                               entry.get("url", "")))
            elif method == "Runtime.exceptionThrown":
                problems.append("exception: %s" % params["exceptionDetails"].get("text"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                problems.append("console error: %s" % params.get("args"))
        return problems

    def screenshot(self, path):
        data = self.browser.call("Page.captureScreenshot", self.session, format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))


def main():
    chromium, build = sys.argv[1], sys.argv[2]
    html_dir = os.path.join(build, "docs", "html")
    if not os.path.exists(os.path.join(html_dir, "index.html")):
        fail("no site in %s: the docs.site test builds it" % html_dir)
    shots = os.path.join(build, "docs", "screenshots")
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)

    def url(page):
        return "file://" + os.path.join(html_dir, page)

    with tempfile.TemporaryDirectory() as work:
        browser = Browser(chromium, os.path.join(work, "profile"))
        try:
            tab = Tab(browser)

            # The log sees a failed load.
            bad = os.path.join(work, "bad.html")
            with open(bad, "w", encoding="utf-8") as f:
                f.write('<!DOCTYPE html><html><body><img src="missing.png"></body></html>')
            tab.open("file://" + bad)
            if not any("failed load" in p for p in tab.log()):
                fail("a missing picture left no trace in the browser log: %s" % tab.log())

            # The index: the navigation names every part of the site.
            tab.open(url("index.html"))
            tab.screenshot(os.path.join(shots, "index.png"))
            links = tab.evaluate(
                "Array.from(document.querySelectorAll('.sidebar-tree a.reference'))"
                ".map(a => a.getAttribute('href'))") or []
            for page in ("getting-started.html", "command-line.html", "reports.html", "python.html",
                         "api.html", "data-files.html", "developing.html"):
                if page not in links:
                    fail("the index's navigation has no link to %s (it has %s)" % (page, links))
            if tab.log():
                fail("index.html: " + "; ".join(tab.log()))

            # The search page finds a function and links to its entry.
            tab.open(url("search.html") + "?q=open_dataset")
            tab.wait_until("Array.from(document.querySelectorAll('#search-results a'))"
                           ".some(a => a.getAttribute('href')"
                           ".includes('api.html#xelo.open_dataset'))",
                           "the search for open_dataset gives no link to its API entry")
            tab.screenshot(os.path.join(shots, "search.png"))
            if tab.log():
                fail("search.html: " + "; ".join(tab.log()))

            # The API entry: its signature, parameters, returns, raises and example.
            tab.open(url("api.html") + "#xelo.open_dataset")
            entry = tab.evaluate(
                "(function() { var d = document.getElementById('xelo.open_dataset');"
                " if (!d) return null; var dl = d.closest('dl');"
                " return {sig: d.textContent, body: dl.textContent,"
                " visible: d.getBoundingClientRect().height > 0}; })()")
            if not entry:
                fail("api.html has no entry xelo.open_dataset")
            if "open_dataset(" not in entry["sig"] or not entry["visible"]:
                fail("the entry of xelo.open_dataset does not render: %s" % entry)
            for word in ("Parameters", "Returns", "Raises", "Examples"):
                if word not in entry["body"]:
                    fail("the entry of xelo.open_dataset has no %s" % word)
            tab.screenshot(os.path.join(shots, "api.png"))
            if tab.log():
                fail("api.html: " + "; ".join(tab.log()))
        finally:
            browser.close()
    print("passed: index, search and API entry render; screenshots in " + shots)


main()
