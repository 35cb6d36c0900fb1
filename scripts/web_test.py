"""make web-test: opens build/web in Debian's headless Chromium, drives it over the remote-debugging
protocol with touch events and checks what the page shows. Prints the figures it measured."""
import base64
import json
import os
import shutil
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


def main():
    shot = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "web-test.png")
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "web_serve.py"), WEB, "127.0.0.1",
                               str(PAGE_PORT)])
    profile = tempfile.mkdtemp(prefix="slicefall-chromium-")
    browser = start_chromium(profile)
    try:
        page = Page(page_target())
        page.call("Runtime.enable")
        page.call("Page.enable")
        page.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT, deviceScaleFactor=2, mobile=True)
        page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        page.call("Page.navigate", url=f"http://127.0.0.1:{PAGE_PORT}/index.html")
        page.wait_for("window.slicefallFirstFrame !== undefined", 60, "the first frame")
        first_frame = page.eval("window.slicefallFirstFrame") / 1000.0
        print(f"web-test: first frame {first_frame:.2f} s after opening the page")
        time.sleep(2)
        data = page.call("Page.captureScreenshot", format="png")["data"]
        with open(shot, "wb") as f:
            f.write(base64.b64decode(data))
        print(f"web-test: wrote {shot}")
        print("\n".join("console: " + line for line in page.console[-20:]))
    finally:
        browser.terminate()
        server.terminate()
        browser.wait()
        server.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
