"""make web-test: opens build/web in Debian's headless Chromium, drives it over the remote-debugging
protocol with touch events and checks what the page shows: level 1 won by touch with the network
offline, its analytics reports POSTed once back online, the progress kept over a killed browser and a
reload. Prints the figures it measured."""
import base64
import gzip
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket  # python3-websocket

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WEB = os.path.join(ROOT, "build", "web")
PAGE_PORT = int(os.environ.get("WEB_PORT", "8089"))
DEBUG_PORT = int(os.environ.get("WEB_DEBUG_PORT", "9239"))
WIDTH, HEIGHT = 390, 844  # a phone held upright, in CSS pixels


class Page:
    """One tab, spoken to over the DevTools protocol."""

    def __init__(self, url):
        self.ws = websocket.create_connection(url, timeout=60)
        self.next_id = 0
        self.console = []

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("method") == "Runtime.consoleAPICalled":
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in message["params"]["args"])
                self.console.append(text)
            if message.get("method") == "Runtime.exceptionThrown":
                self.console.append("exception: " + json.dumps(message["params"]["exceptionDetails"])[:400])
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})

    def eval(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, seconds, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.eval(expression):
                return
            time.sleep(0.05)
        raise RuntimeError(f"timed out after {seconds} s waiting for {what}; console: {self.console[-10:]}")

    def touch(self, kind, x, y):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)


def hold(page, x, y, seconds):
    page.touch("touchStart", x, y)
    time.sleep(seconds)
    page.touch("touchEnd", x, y)


def play_level(page):
    """A tap starts the level; the finger held drops the knife through the food to the finish; a fresh
    press there, held, chops until the level is won."""
    x, y = WIDTH / 2, HEIGHT / 2
    hold(page, x, y, 0.2)
    time.sleep(1.0)
    hold(page, x, y, 8.0)
    time.sleep(0.5)
    hold(page, x, y, 6.0)
    time.sleep(3.0)
    # The win panel's Next button (centred, a little above the middle) goes on to level 2.
    hold(page, WIDTH / 2, HEIGHT * 0.58, 0.2)
    time.sleep(1.0)


def distinct_colours(png_file):
    from PIL import Image  # python3-pil
    with Image.open(png_file) as image:
        return len(set(image.convert("RGB").getdata()))


def preference(progress, key):
    return dict(progress.get("preferences", [])).get(key)


def read_progress(page):
    """The preferences the page keeps, read from the SQLite files of its data folder as they are now."""
    files = page.eval("Module.FS.readdir('/data').filter(n => n[0] !== '.')")
    with tempfile.TemporaryDirectory() as folder:
        for name in files:
            data = page.eval(f"(() => {{ const b = Module.FS.readFile('/data/{name}'); let s = ''; "
                             "for (let i = 0; i < b.length; ++i) s += String.fromCharCode(b[i]); return btoa(s); })()")
            with open(os.path.join(folder, name), "wb") as f:
                f.write(base64.b64decode(data))
        db_file = os.path.join(folder, "preferences.sqlite3")
        if not os.path.exists(db_file):
            return {}
        with sqlite3.connect(db_file) as db:
            tables = [r[0] for r in db.execute("select name from sqlite_master where type='table'")]
            return {t: db.execute(f"select * from {t}").fetchall() for t in tables}


def queued_reports(page):
    """The analytics reports waiting in the page's queue file."""
    return page.eval("(() => { try { return Module.FS.readFile('/data/analytics-queue.jsonl', {encoding: 'utf8'})"
                     ".split('\\n').filter(l => l).length; } catch (e) { return 0; } })()")


def collected_batches(collect_file, refused=False):
    """The batches the endpoint took, or (refused=True) the POSTs it answered with 503."""
    if not os.path.exists(collect_file):
        return []
    with open(collect_file, encoding="utf-8") as f:
        lines = [json.loads(line) for line in f if line.strip()]
    return [b for b in lines if b.get("refused", False) == refused]


def kill_when_saved(page, browser):
    """Reads the progress the page holds and kills the browser (SIGKILL: no unload, no last save) the
    moment every save the program asked for has completed. Returns that progress and how long the last
    save took after it was asked for."""
    end = time.monotonic() + 10
    while time.monotonic() < end:
        state = page.eval("JSON.stringify(slicefallProgress)")
        held = read_progress(page)
        saves = json.loads(state)
        if page.eval("JSON.stringify(slicefallProgress)") == state and saves["saved"] == saves["asked"]:
            browser.kill()
            browser.wait()
            return held, saves
        time.sleep(0.01)
    raise RuntimeError(f"the page's saves never caught up: {page.eval('JSON.stringify(slicefallProgress)')}")


def open_page(url, profile):
    browser = start_chromium(profile)
    page = Page(page_target())
    page.call("Runtime.enable")
    page.call("Page.enable")
    page.call("Network.enable")
    page.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT, deviceScaleFactor=2, mobile=True)
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    page.call("Page.navigate", url=url)
    return browser, page


def set_offline(page, offline):
    page.call("Network.emulateNetworkConditions", offline=offline, latency=0, downloadThroughput=-1,
              uploadThroughput=-1)


def start_chromium(profile):
    args = ["chromium", "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={profile}", f"--remote-debugging-port={DEBUG_PORT}", f"--window-size={WIDTH},{HEIGHT}",
            "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium refuses to run its sandbox as root
    return subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def page_target():
    end = time.monotonic() + 30
    while time.monotonic() < end:
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{DEBUG_PORT}/json") as r:
                for target in json.load(r):
                    if target.get("type") == "page":
                        return target["webSocketDebuggerUrl"]
        except OSError:
            pass
        time.sleep(0.2)
    raise RuntimeError("Chromium's remote-debugging port never answered")


def download_size():
    """What a browser downloads, gzip-compressed as a web server would send it."""
    total = 0
    for name in sorted(os.listdir(WEB)):
        with open(os.path.join(WEB, name), "rb") as f:
            raw = f.read()
        packed = len(gzip.compress(raw, 9))
        total += packed
        print(f"web-test: {name}: {len(raw) / 1e6:.2f} MB, {packed / 1e6:.2f} MB compressed")
    print(f"web-test: download {total / 1e6:.2f} MB compressed (goal <= 8 MB)")


def main():
    shot = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "web-test.png")
    download_size()
    work = tempfile.mkdtemp(prefix="slicefall-web-test-")
    collect_file = os.path.join(work, "collected.jsonl")
    # The endpoint answers its first POST with 503, as a server that is down would.
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "web_serve.py"), WEB, "127.0.0.1",
                               str(PAGE_PORT), collect_file, "1"])
    profile = os.path.join(work, "profile")
    origin = f"http://127.0.0.1:{PAGE_PORT}"
    url = f"{origin}/index.html?analytics={origin}/collect"
    browser = None
    try:
        browser, page = open_page(url, profile)
        page.wait_for("window.slicefallFirstFrame !== undefined", 60, "the first frame")
        first_frame = page.eval("window.slicefallFirstFrame") / 1000.0
        print(f"web-test: first frame {first_frame:.2f} s after opening the page (goal <= 3 s)")
        time.sleep(2)
        data = page.call("Page.captureScreenshot", format="png")["data"]
        with open(shot, "wb") as f:
            f.write(base64.b64decode(data))
        print(f"web-test: wrote {shot}")
        before = read_progress(page)
        asked_before = page.eval("slicefallProgress.asked")
        # Only the program's own requests save from here on: the page's once-a-second copy is stopped.
        page.eval("clearInterval(slicefallProgress.timer)")

        # Level 1 with the network off: its reports wait in the queue.
        set_offline(page, True)
        play_level(page)
        offline_posts = len(collected_batches(collect_file)) + len(collected_batches(collect_file, refused=True))
        queued = queued_reports(page)
        if os.environ.get("WEB_TEST_DEBUG_SHOT"):
            with open(os.environ["WEB_TEST_DEBUG_SHOT"], "wb") as f:
                f.write(base64.b64decode(page.call("Page.captureScreenshot", format="png")["data"]))

        # Killed the moment the last acknowledged write is in IndexedDB, then opened again.
        won, saves = kill_when_saved(page, browser)
        print(f"web-test: progress before {before}, after playing {won}")
        print(f"web-test: {saves['asked'] - asked_before} saves asked for while playing; the last reached "
              f"IndexedDB {saves['savedAt'] - saves['askedAt']:.0f} ms after its flush; browser killed then")
        browser, page = open_page(url, profile)
        page.wait_for("window.slicefallFirstFrame !== undefined", 60, "the first frame after the kill")
        after_kill = read_progress(page)
        print(f"web-test: progress after the killed browser was opened again {after_kill}")

        # Online again (a fresh browser): the queued reports are POSTed to the endpoint, refused once (503),
        # and sent again after the back-off.
        end = time.monotonic() + 60
        while time.monotonic() < end and not collected_batches(collect_file):
            time.sleep(0.2)
        batches = collected_batches(collect_file)
        reports = [r for b in batches for r in b.get("reports", [])]
        events = [(r.get("event"), r.get("level"), r.get("completed")) for r in reports]
        refused = len(collected_batches(collect_file, refused=True))
        print(f"web-test: {offline_posts} analytics batches arrived while offline, {queued} reports queued; "
              f"back online {refused} refused with 503, then {len(batches)} batch(es) arrived with {events}")

        page.call("Page.reload")
        page.wait_for("window.slicefallFirstFrame !== undefined", 60, "the first frame after the reload")
        time.sleep(1.5)
        kept = read_progress(page)
        print(f"web-test: progress after a reload {kept}")
        # A bad endpoint is refused as on the desktop, and the page says why instead of starting.
        page.call("Page.navigate", url=f"{origin}/index.html?analytics=ftp://127.0.0.1/collect")
        shown = ""
        end = time.monotonic() + 30
        while time.monotonic() < end and "--analytics-endpoint" not in shown:
            shown = page.eval("document.getElementById('status').textContent") or ""
            time.sleep(0.1)
        print(f"web-test: with a bad endpoint the page shows: {shown}")
        colours = distinct_colours(shot)
        print(f"web-test: the screenshot has {colours} distinct colours")
        failures = []
        if not (preference(won, "level") or 0) > (preference(before, "level") or 0):
            failures.append("level 1 was not won (the stored level did not advance)")
        if not (preference(won, "currency") or 0) > 0:
            failures.append("no coins were stored after the win")
        for key in ("level", "currency"):
            if preference(after_kill, key) != preference(won, key):
                failures.append(f"'{key}' was lost when the browser was killed")
            if preference(kept, key) != preference(won, key):
                failures.append(f"'{key}' was not kept over the reload")
        if saves["asked"] <= asked_before:
            failures.append("the program never asked the page to save after its flushes")
        if offline_posts:
            failures.append("analytics were delivered while the network was off")
        if queued < 2:
            failures.append(f"{queued} analytics reports queued while offline (expected the level's start and end)")
        if not any(e == "game_finished" and c is True for e, _, c in events) or \
                not any(e == "game_started" for e, _, _ in events) or \
                any(b.get("installId") != batches[0].get("installId") for b in batches):
            failures.append("the level's analytics reports did not reach the endpoint once back online")
        if refused != 1:
            failures.append(f"the endpoint refused {refused} POSTs (expected its first one)")
        if "not an http:// or https:// address" not in shown:
            failures.append("a bad analytics endpoint was not refused with the desktop's message")
        if colours < 16:
            failures.append("the screenshot is blank")
        if failures:
            print("\n".join("console: " + line for line in page.console[-20:]))
            raise SystemExit("web-test: FAILED: " + "; ".join(failures))
        print("web-test: passed (level 1 won by touch offline, its reports POSTed once online, level and coins "
              "kept over a killed browser and a reload)")
    finally:
        if browser:
            browser.terminate()
            browser.wait()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
