"""make web-bench: the browser build's figures, written to build/web-bench.json in the form of
bench/results.json (make bench adds them to its table when the file is there).

- the download, gzip-compressed as a web server sends it;
- page open to first frame in Debian's headless Chromium (median of a few fresh opens);
- the bot's headless playthrough of every level by the wasm build under node beside the native release
  build, run in turn at the same moment (the machine is shared: the medians are compared), which must
  print the same per-level results.
"""
import gzip
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import web_test  # the headless-Chromium helpers of make web-test

ROOT = Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"
NODE_TWIN = ROOT / "build" / "web-cmake" / "web" / "slicefall-node.js"
NATIVE = ROOT / "build" / "release" / "app" / "slicefall"
OUT = ROOT / "build" / "web-bench.json"
PLAY_LINE = re.compile(r"played (\d+) levels in (\d+) frames, ([\d.]+) s of game time; wall time: ([\d.]+) s "
                       r"from main to the first frame, ([\d.]+) s of play")
PAIRS = int(os.environ.get("WEB_BENCH_RUNS", "9"))
OPENS = 3


def level_count():
    build = json.loads((CONTENT / "build.json").read_text())
    return sum(1 for s in build.get("scenes", [])
               if re.fullmatch(r"Level\d+", s) and (CONTENT / "scenes" / (s + ".json")).is_file())


def play(cmd, cwd):
    """One headless playthrough: (game seconds, wall seconds of play, the per-level lines), or raises naming
    the command."""
    run = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=600)
    found = PLAY_LINE.search(run.stdout + run.stderr)
    if run.returncode != 0 or not found:
        raise RuntimeError(f"'{' '.join(map(str, cmd))}' failed (exit {run.returncode}): {run.stderr.strip()[-300:]}")
    levels = [line for line in run.stdout.splitlines() if line.startswith("{")]
    return float(found.group(3)), float(found.group(5)), levels


def first_frame_seconds():
    server = subprocess.Popen([sys.executable, str(ROOT / "scripts" / "web_serve.py"), web_test.WEB, "127.0.0.1",
                               str(web_test.PAGE_PORT)])
    times = []
    try:
        for _ in range(OPENS):
            profile = tempfile.mkdtemp(prefix="slicefall-web-bench-")
            browser = None
            try:
                browser, page = web_test.open_page(f"http://127.0.0.1:{web_test.PAGE_PORT}/index.html", profile)
                page.wait_for("window.slicefallFirstFrame !== undefined", 60, "the first frame")
                times.append(page.eval("window.slicefallFirstFrame") / 1000.0)
            finally:
                if browser:
                    browser.terminate()
                    browser.wait()
                shutil.rmtree(profile, ignore_errors=True)
    finally:
        server.terminate()
        server.wait()
    return times


def load_average():
    return float(Path("/proc/loadavg").read_text().split()[0])


def main():
    results = {}
    load_start = load_average()

    sizes = {}
    for name in sorted(os.listdir(web_test.WEB)):
        raw = (Path(web_test.WEB) / name).read_bytes()
        sizes[name] = len(gzip.compress(raw, 9))
    total = sum(sizes.values())
    results["browser download, compressed"] = {
        "value": round(total / 1e6, 2), "unit": "MB", "goal": "<= 8 MB",
        "note": "gzip -9 of " + ", ".join(f"{n} {b / 1e6:.2f} MB" for n, b in sizes.items())}

    opens = first_frame_seconds()
    results["browser page open to first frame, headless Chromium"] = {
        "value": round(statistics.median(opens), 2), "unit": "s", "goal": "<= 3 s",
        "note": "Debian's Chromium with SwiftShader, a fresh profile each time; median of "
                + ", ".join(f"{t:.2f}" for t in opens) + " s"}

    levels = str(level_count())
    native_cmd = [str(NATIVE), "--content", str(CONTENT), "--headless", "--autoplay", "--levels", levels]
    # node 18 and later have fetch, with which emscripten 3.1.6 would try to load the .wasm as a URL. The twin
    # reads the content packed beside it, at /content, as the page does.
    node = ["node", "--no-experimental-fetch"]
    twin = [str(NODE_TWIN), "--headless", "--autoplay", "--levels", levels, "--content", "/content"]
    # The figure is the speed of the optimised code, as the native build's is: V8 compiles the whole module
    # with its optimising compiler before main. By default it starts on its baseline compiler and
    # optimises the busy functions in the background, which a session in a browser is past within seconds
    # but which slows a run of a few tenths of a second by about a third; that default is measured beside it.
    wasm_cmd = node + ["--no-liftoff", "--no-wasm-lazy-compilation"] + twin
    tiering_cmd = node + twin
    native, wasm, tiering = [], [], []
    for _ in range(PAIRS):  # in turn, so all see the same load
        native.append(play(native_cmd, ROOT))
        wasm.append(play(wasm_cmd, NODE_TWIN.parent))
        tiering.append(play(tiering_cmd, NODE_TWIN.parent))
    game_s, _, lines = native[0]
    if any(abs(g - game_s) > 1e-6 for g, _, _ in native + wasm + tiering):
        raise RuntimeError("the wasm and native playthroughs simulated different game time")
    if any(run_lines != lines for _, _, run_lines in native + wasm + tiering):
        raise RuntimeError("the wasm and native playthroughs printed different per-level results")
    wasm_s = statistics.median(w for _, w, _ in wasm)
    tiering_s = statistics.median(w for _, w, _ in tiering)
    native_s = statistics.median(w for _, w, _ in native)
    load_end = load_average()
    results["wasm headless level playthrough (node)"] = {
        "value": round(game_s / wasm_s, 1), "unit": "sim s / wall s", "goal": ">= 400x real time",
        "peer": round(game_s / native_s, 1), "ratio": round(wasm_s / native_s, 2),
        "note": f"{levels} levels, {game_s:.1f} s of game time, the same per-level results; wasm build under node "
                f"with the module compiled by V8's optimising compiler before main {wasm_s:.3f} wall s of play, "
                f"the native release build {native_s:.3f} s (the peer), medians of {PAIRS} runs each taken in turn; "
                f"the wasm build runs at {native_s / wasm_s:.2f}x the native speed; with node's default tiering "
                f"(baseline code first) {tiering_s:.3f} s, {game_s / tiering_s:.0f}x real time; load average "
                f"{load_start:.1f} at the start, {load_end:.1f} at the end"}

    OUT.write_text(json.dumps(results, indent=2) + "\n")
    for name, e in results.items():
        peer = f" (native {e['peer']} {e['unit']}, time ratio {e['ratio']}x)" if "peer" in e else ""
        print(f"{name}: {e['value']} {e['unit']}, goal {e['goal']}{peer}\n  {e['note']}")
    print(f"wrote {OUT}")


if __name__ == "__main__":
    main()
