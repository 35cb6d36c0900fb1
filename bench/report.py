#!/usr/bin/env python3
"""Runs the game-level figures, gathers the bench programs' JSON output and prints one table.

Writes results.json: one object per figure with value, unit, goal and, where a peer ran, peer and ratio.
A figure that could not be measured is listed with a null value and the reason; nothing is guessed.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

FRAME_SECONDS = 1.0 / 60.0  # the program's fixed headless frame


def load_runs(path):
    """Benchmark name -> run entry (real time in the run's own unit) from a Google Benchmark JSON file."""
    try:
        data = json.loads(Path(path).read_text())
    except (OSError, ValueError):
        return {}
    # With repetitions the median of them stands for the benchmark (a first run in a process is often
    # slow on a shared machine); without, the single run does.
    runs, medians = {}, {}
    for b in data.get("benchmarks", []):
        name = re.sub(r"/(min_time|iterations|repeats):.*$", "", b["run_name"])
        if b.get("run_type", "iteration") == "iteration":
            runs.setdefault(name, b)
        elif b.get("aggregate_name") == "median":
            medians[name] = b
    runs.update(medians)
    return runs


def seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
    return run["real_time"] * scale


def figure(results, name, value, unit, goal, peer=None, ratio=None, note=None):
    entry = {"value": value, "unit": unit, "goal": goal}
    if peer is not None:
        entry["peer"] = peer
        entry["ratio"] = ratio
    if note:
        entry["note"] = note
    results[name] = entry


def not_measured(results, name, unit, goal, why):
    figure(results, name, None, unit, goal, note="not measured: " + why)


def run_timed(cmd, cwd, timeout):
    """Runs cmd; returns (exit code, wall seconds, output)."""
    start = time.perf_counter()
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=timeout)
    except (OSError, subprocess.TimeoutExpired) as e:
        return -1, time.perf_counter() - start, str(e)
    return p.returncode, time.perf_counter() - start, p.stdout + p.stderr


def peak_rss(cmd, cwd, timeout, env=None):
    """(exit code, peak RSS in MB, output) measured by GNU time, one process at a time."""
    try:
        p = subprocess.run(["/usr/bin/time", "-f", "peak-rss-kb %M"] + cmd, cwd=cwd, capture_output=True,
                           text=True, timeout=timeout, env=env)
    except (OSError, subprocess.TimeoutExpired) as e:
        return -1, None, str(e)
    m = re.findall(r"peak-rss-kb (\d+)", p.stderr)
    return p.returncode, (int(m[-1]) / 1024.0 if m else None), p.stdout + p.stderr


def level_names(content):
    try:
        build = json.loads((content / "build.json").read_text())
    except (OSError, ValueError):
        return []
    return [s for s in build.get("scenes", []) if re.fullmatch(r"Level\d+", s)
            and (content / "scenes" / (s + ".json")).is_file()]


# The real-time goal belongs to the level playthrough; this scene is the overhead comparison.
STEP_NOTE = ("one physics step of the code-built scene (its 36 bodies stay awake and in contact, far busier than a "
             "level) through the engine and through bare Bullet with the same bodies and shapes")


PLAY_LINE = re.compile(r"played (\d+) levels in (\d+) frames, ([\d.]+) s of game time; wall time: ([\d.]+) s "
                       r"from main to the first frame, ([\d.]+) s of play")


def playthrough(cmd, workdir, runs=11):
    """Runs a headless autoplay `runs` times; the medians of its figures, or {"failure": why}.

    A run lasts a tenth of a second, so one descheduling moves it by tens of percent: the median of
    many runs is what stays put.

    game_s: game time simulated by the whole run (every frame); level_s: the sum of the levels' own play
    time from the JSON lines; play_s: the program's own timing of its frame loop; main_s: main() to the
    first frame; wall_s: the whole process, timed from outside."""
    samples = []
    for _ in range(runs):
        code, wall, out = run_timed(cmd, workdir, 600)
        played = []
        for line in out.splitlines():
            try:
                entry = json.loads(line)
            except ValueError:
                continue
            if isinstance(entry, dict) and "level" in entry and "seconds" in entry:
                played.append(entry)
        timing = PLAY_LINE.search(out)
        if code != 0 or not played or not timing:
            return {"failure": "'%s' failed (exit %d): %s" % (" ".join(cmd[1:]), code, out.strip()[-200:])}
        samples.append({"played": len(played), "won": sum(1 for e in played if e.get("result") == "won"),
                        "level_s": sum(float(e["seconds"]) for e in played), "frames": int(timing.group(2)),
                        "game_s": float(timing.group(3)), "main_s": float(timing.group(4)),
                        "play_s": float(timing.group(5)), "wall_s": wall})
    # The run is deterministic: only the wall times differ between runs.
    result = dict(samples[0])
    for key in ("main_s", "play_s", "wall_s"):
        result[key] = statistics.median(s[key] for s in samples)
    result["runs"] = runs
    return result


def game_figures(results, program, content, workdir):
    levels = level_names(content)
    data = workdir / "data"
    data.mkdir(parents=True, exist_ok=True)
    base = [str(program), "--content", str(content), "--data-dir", str(data), "--reset-progress"]
    have_program = program.is_file()

    # Headless playthrough of every level by the bot, as `slicefall --headless --autoplay --levels N` runs it:
    # progress in memory, the player's own left alone. The same run keeping progress on disk follows.
    name, goal = "headless level playthrough", ">= 1000x real time"
    play_cmd = [str(program), "--content", str(content), "--headless", "--autoplay", "--levels", str(len(levels))]
    disk_cmd = base + ["--headless", "--autoplay", "--levels", str(len(levels))]
    if not have_program:
        not_measured(results, name, "sim s / wall s", goal, "the program did not build")
    elif not levels:
        not_measured(results, name, "sim s / wall s", goal, "no level scenes in content/")
    else:
        run = playthrough(play_cmd, workdir)
        if "failure" in run:
            not_measured(results, name, "sim s / wall s", goal, run["failure"])
            not_measured(results, "headless start-up and content load", "ms", "reported, no goal", run["failure"])
        else:
            figure(results, name, round(run["game_s"] / run["play_s"], 1), "sim s / wall s", goal,
                   note="%d levels played (%d won): %.1f s of game time in %d frames, every frame of the run counted "
                        "(the frames between levels, for result panels, reloads and the menu, too; the levels' own "
                        "play time alone is %.1f s) over %.3f wall s of play (the frame loop, timed by the program); "
                        "over the whole process (%.3f wall s) %.0fx; median of %d runs"
                        % (run["played"], run["won"], run["game_s"], run["frames"], run["level_s"], run["play_s"],
                           run["wall_s"], run["game_s"] / run["wall_s"], run["runs"]))
            figure(results, "headless start-up and content load", round((run["wall_s"] - run["play_s"]) * 1000, 1),
                   "ms", "reported, no goal",
                   note="the whole process less its frame loop: %.1f ms from main() to the first frame (reading "
                        "the content, building the Game scene; timed by the program), the rest before main() (exec, "
                        "dynamic linking) and after the last frame (teardown, exit)" % (run["main_s"] * 1000))
        name = "headless level playthrough, progress on disk"
        run = playthrough(disk_cmd, workdir)
        if "failure" in run:
            not_measured(results, name, "sim s / wall s", goal, run["failure"])
        else:
            figure(results, name, round(run["game_s"] / run["play_s"], 1), "sim s / wall s", goal,
                   note="the same run with --data-dir: preferences and analytics state written to disk as they "
                        "change; %.3f wall s of play, %.3f for the whole process" % (run["play_s"], run["wall_s"]))
        code, rss, out = peak_rss(disk_cmd, workdir, 600)
        name = "peak RSS headless, all levels"
        if code != 0 or rss is None:
            not_measured(results, name, "MB", "<= 30 MB", "the headless playthrough did not run")
        else:
            figure(results, name, round(rss, 1), "MB", "<= 30 MB")

    # Start to first frame: process start to exit after one off-screen frame has been rendered and read.
    name = "start to first frame"
    if not have_program:
        not_measured(results, name, "ms", "<= 300 ms", "the program did not build")
    else:
        shot = workdir / "first-frame.png"
        cmd = base + ["--screenshot", str(shot), "--frames", "1"]
        walls = []
        failure = None
        for _ in range(5):
            code, wall, out = run_timed(cmd, workdir, 60)
            if code != 0:
                failure = "exit %d: %s" % (code, out.strip()[-200:])
                break
            walls.append(wall)
        if failure:
            not_measured(results, name, "ms", "<= 300 ms", failure)
        else:
            figure(results, name, round(statistics.median(walls) * 1000, 1), "ms", "<= 300 ms",
                   note="median of 5; up to process exit, so it includes writing the PNG%s"
                        % ("" if levels else "; built-in demo scene, no content levels yet"))

    # Windowed peak memory over level 1, under a virtual display.
    name = "peak RSS windowed, level 1"
    if not have_program:
        not_measured(results, name, "MB", "<= 80 MB", "the program did not build")
    elif not levels:
        not_measured(results, name, "MB", "<= 80 MB", "no level scenes in content/")
    elif not Path("/usr/bin/xvfb-run").exists():
        not_measured(results, name, "MB", "<= 80 MB", "xvfb-run is not installed")
    else:
        cmd = ["/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + ["/usr/bin/time", "-f", "peak-rss-kb %M"] \
            + base + ["--autoplay", "--levels", "1", "--frames", "3600"]
        try:
            p = subprocess.run(cmd, cwd=workdir, capture_output=True, text=True, timeout=600)
            m = re.findall(r"peak-rss-kb (\d+)", p.stdout + p.stderr)
            if p.returncode != 0 or not m:
                not_measured(results, name, "MB", "<= 80 MB", "windowed run failed (exit %d)" % p.returncode)
            else:
                figure(results, name, round(int(m[-1]) / 1024.0, 1), "MB", "<= 80 MB")
        except (OSError, subprocess.TimeoutExpired) as e:
            not_measured(results, name, "MB", "<= 80 MB", str(e))

    runs = load_runs(workdir / "levels.json")
    for prefix, name, what in (("load/", "level scene load", "a reload: the scene file was parsed by an earlier load"),
                               ("load-cold/", "level scene load, file read and parsed", "the file read and parsed too")):
        loads = {k: v for k, v in runs.items() if k.startswith(prefix) and not v.get("error_occurred")}
        failed = sorted(k for k, v in runs.items() if k.startswith(prefix) and v.get("error_occurred"))
        if loads:
            worst = max(loads.items(), key=lambda kv: seconds(kv[1]))
            figure(results, name, round(seconds(worst[1]) * 1000, 3), "ms", "<= 20 ms",
                   note="slowest of %d (%s), %s%s" % (len(loads), worst[0], what,
                                                     "; failed to load: " + ", ".join(failed) if failed else ""))
        else:
            not_measured(results, name, "ms", "<= 20 ms",
                         "no level scenes to load" if not levels else "the level-load program did not run")

    # Steady play of real levels (bench/PlayBench.cpp, run by the level-load program).
    for level in ("Level1", "Level3", "Level5"):
        name = "heap allocations per frame, %s steady play" % level
        run = runs.get("play/" + level)
        if run and not run.get("error_occurred"):
            figure(results, name, round(run["allocs_per_frame"], 2), "allocations", "0",
                   note="mean over %d frames of play from a quarter second after the start; median frame %d, "
                        "busiest frame %d; CPU %.3f ms per frame"
                        % (run["frames"], run["allocs_median_frame"], run["allocs_max_frame"],
                           run["cpu_ms_per_frame"]))
        else:
            not_measured(results, name, "allocations", "0",
                         run.get("error_message", "the level did not play") if run else "the level-load program did not run")


def engine_figures(results, out):
    events = load_runs(out / "events.json")
    frame = load_runs(out / "frame.json")
    slicer = load_runs(out / "slicer.json")

    listeners, callbacks = events.get("event/raise-10-listeners"), events.get("event/raise-10-callbacks")
    signals, vector = events.get("peer/signals2-10-slots"), events.get("peer/function-vector-10")
    for label, run in (("10 listeners", listeners), ("10 callbacks", callbacks)):
        if not run:
            not_measured(results, "event raise, %s vs signals2" % label, "ns", "<= 0.1x signals2", "bench_events did not run")
            continue
        ours = seconds(run) * 1e9
        for peer_label, peer, goal in (("signals2", signals, "<= 0.1x signals2"),
                                       ("function vector", vector, "<= 1.5x function vector")):
            name = "event raise, %s vs %s" % (label, peer_label)
            if peer:
                theirs = seconds(peer) * 1e9
                figure(results, name, round(ours, 1), "ns", goal, round(theirs, 1), round(ours / theirs, 3))
            else:
                figure(results, name, round(ours, 1), "ns", goal)

    for case, label in (("sphere-10k", "10k-triangle sphere"), ("sphere-100k", "100k-triangle sphere"),
                        ("ring-10k", "10k-triangle ring"), ("ring-100k", "100k-triangle ring")):
        cut = slicer.get("PlaneSlicer/both-sides-capped/" + case)
        cgal = slicer.get("CGAL/clip-one-side-closed/" + case)
        name = "plane slice, %s, both sides capped" % label
        goal = ("<= 5 ms; " if case.endswith("100k") else "") + ">= 50x faster than CGAL clip"
        if cut:
            ours = seconds(cut) * 1e3
            if cgal:
                theirs = seconds(cgal) * 1e3
                figure(results, name, round(ours, 3), "ms", goal, round(theirs, 3), round(ours / theirs, 4))
            else:
                figure(results, name, round(ours, 3), "ms", goal, note="CGAL not found: no peer")
        else:
            not_measured(results, name, "ms", goal, "bench_slicer did not run")

    run = frame.get("frame/code-built-scene")
    if run:
        figure(results, "CPU per frame, code-built scene", round(seconds(run) * 1e3, 4), "ms", "<= 1 ms",
               note="36 bodies, 8 triggers, kinematic blade, 30 behaviours, a 4-bar HUD; 60 frames/s, 20 ms physics step")
        figure(results, "heap allocations per frame, steady play", round(run.get("allocs_per_frame", -1), 3),
               "allocations", "0", note="code-built scene, counted over the measured frames after 180 frames")
    else:
        not_measured(results, "CPU per frame, code-built scene", "ms", "<= 1 ms", "bench_frame did not run")
        not_measured(results, "heap allocations per frame, steady play", "allocations", "0", "bench_frame did not run")

    step, bare = frame.get("step/engine"), frame.get("peer/bullet-step")
    name = "code-built scene step, sim s per wall s"
    if step:
        ours = step["sim_seconds_per_second"]
        if bare:
            theirs = bare["sim_seconds_per_second"]
            # The ratio is our time per step over bare Bullet's: the engine's overhead factor.
            figure(results, name, round(ours, 1), "sim s / wall s", "<= 1.25x bare Bullet",
                   round(theirs, 1), round(theirs / ours, 3), note=STEP_NOTE)
        else:
            figure(results, name, round(ours, 1), "sim s / wall s", "<= 1.25x bare Bullet",
                   note="the bare Bullet peer did not run")
    else:
        not_measured(results, name, "sim s / wall s", "<= 1.25x bare Bullet", "bench_frame did not run")


def print_table(results):
    rows = [("figure", "value", "goal", "peer", "ratio")]
    for name, e in results.items():
        value = "not measured" if e["value"] is None else "%s %s" % (e["value"], e["unit"])
        peer = "" if e.get("peer") is None else "%s %s" % (e["peer"], e["unit"])
        ratio = "" if e.get("ratio") is None else "%sx" % e["ratio"]
        rows.append((name, value, e["goal"], peer, ratio))
    widths = [max(len(r[i]) for r in rows) for i in range(5)]
    for i, r in enumerate(rows):
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
        if i == 0:
            print("  ".join("-" * w for w in widths))
    notes = [(n, e["note"]) for n, e in results.items() if e.get("note")]
    if notes:
        print()
        for n, note in notes:
            print("%s: %s" % (n, note))
    print("\nratio: our time over the peer's (below 1 is faster than the peer).")


# ---- the browser build's figures: written by `make web-bench` (scripts/web_bench.py), added when present ----
WEB_BENCH = Path(__file__).resolve().parent.parent / "build" / "web-bench.json"


def web_figures(results):
    try:
        web = json.loads(WEB_BENCH.read_text())
    except (OSError, ValueError):
        return
    taken = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime(WEB_BENCH.stat().st_mtime))
    for name, entry in web.items():
        entry["note"] = "%s (make web-bench, %s)" % (entry.get("note", ""), taken)
        results[name] = entry


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", required=True, help="folder holding the bench programs' JSON output")
    parser.add_argument("--program", required=True, help="the slicefall program")
    parser.add_argument("--content", required=True)
    parser.add_argument("--out", required=True, help="results.json to write")
    args = parser.parse_args()
    # The program runs inside the results folder, so every path is made absolute first.
    out = Path(args.results).resolve()
    results = {}
    engine_figures(results, out)
    game_figures(results, Path(args.program).resolve(), Path(args.content).resolve(), out)
    web_figures(results)
    Path(args.out).write_text(json.dumps(results, indent=2) + "\n")
    print_table(results)
    print("wrote %s" % args.out)


if __name__ == "__main__":
    sys.exit(main())
