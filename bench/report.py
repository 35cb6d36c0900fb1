#!/usr/bin/env python3
"""Runs the game-level figures, gathers the bench programs' JSON output and prints one table.

Writes results.json: one object per figure with value, unit, goal and, where a peer ran, peer and ratio.
A figure that could not be measured is listed with a null value and the reason; nothing is guessed.
"""
import argparse
import json
import os
import re
import shutil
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


def figure(results, name, value, unit, goal, peer=None, ratio=None, note=None, met=None):
    """met: True or False against the goal, None where the goal is only to report the figure."""
    entry = {"value": value, "unit": unit, "goal": goal}
    if peer is not None:
        entry["peer"] = peer
        entry["ratio"] = ratio
    if met is not None:
        entry["met"] = bool(met)
    if note:
        entry["note"] = note
    results[name] = entry


def not_measured(results, name, unit, goal, why):
    figure(results, name, None, unit, goal, note="not measured: " + why, met=False)


def load_average():
    try:
        return " ".join(Path("/proc/loadavg").read_text().split()[:3])
    except OSError:
        return "unknown"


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


class VirtualDisplay:
    """An Xvfb server of its own for the windowed figures, stopped when done (only the one started here)."""

    def __enter__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                                        "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.server.kill()
            self.server.wait()
            raise OSError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number)
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()


FIRST_FRAME_LINE = re.compile(r"first frame shown ([\d.]+) ms after main started")


def first_frame(cmd, workdir, env, timeout=60):
    """(ms from spawning the process to its line saying the first frame was shown, ms main() reported, error)."""
    start = time.perf_counter()
    try:
        p = subprocess.Popen(cmd, cwd=workdir, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    except OSError as e:
        return None, None, str(e)
    seen, inside, tail = None, None, []
    for line in p.stderr:
        m = FIRST_FRAME_LINE.search(line)
        if m and seen is None:
            seen, inside = (time.perf_counter() - start) * 1000, float(m.group(1))
        tail = (tail + [line.strip()])[-5:]
    try:
        code = p.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        return None, None, "timed out"
    if code != 0 or seen is None:
        return None, None, "exit %d: %s" % (code, " / ".join(tail)[-200:])
    return seen, inside, None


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


PLAY_GOAL, DISK_GOAL = 2000, 1500


def playthrough_figures(results, program, content, workdir, levels, base):
    """Headless playthrough of every level by the bot, as `slicefall --headless --autoplay --levels N` runs it:
    progress in memory, the player's own left alone. The same run keeping progress on disk follows."""
    name, goal = "headless level playthrough", ">= %d sim s / wall s, every shipped level, median of 11" % PLAY_GOAL
    play_cmd = [str(program), "--content", str(content), "--headless", "--autoplay", "--levels", str(len(levels))]
    disk_cmd = base + ["--headless", "--autoplay", "--levels", str(len(levels))]
    run = playthrough(play_cmd, workdir)
    if "failure" in run:
        not_measured(results, name, "sim s / wall s", goal, run["failure"])
        not_measured(results, "headless start-up and content load", "ms", "reported, no goal", run["failure"])
    else:
        rate = run["game_s"] / run["play_s"]
        figure(results, name, round(rate, 1), "sim s / wall s", goal,
               met=rate >= PLAY_GOAL and run["won"] == len(levels),
               note="%d levels played (%d won): %.1f s of game time in %d frames, every frame of the run counted "
                    "(the frames between levels, for result panels, reloads and the menu, too; the levels' own "
                    "play time alone is %.1f s) over %.3f wall s of play (the frame loop, timed by the program); "
                    "over the whole process (%.3f wall s) %.0fx; median of %d runs; load average %s"
                    % (run["played"], run["won"], run["game_s"], run["frames"], run["level_s"], run["play_s"],
                       run["wall_s"], run["game_s"] / run["wall_s"], run["runs"], load_average()))
        figure(results, "headless start-up and content load", round((run["wall_s"] - run["play_s"]) * 1000, 1),
               "ms", "reported, no goal",
               note="the whole process less its frame loop: %.1f ms from main() to the first frame (reading "
                    "the content, building the Game scene; timed by the program), the rest before main() (exec, "
                    "dynamic linking) and after the last frame (teardown, exit)" % (run["main_s"] * 1000))
    name = "headless level playthrough, progress on disk"
    run = playthrough(disk_cmd, workdir)
    if "failure" in run:
        not_measured(results, name, "sim s / wall s", ">= %d sim s / wall s" % DISK_GOAL, run["failure"])
    else:
        rate = run["game_s"] / run["play_s"]
        figure(results, name, round(rate, 1), "sim s / wall s", ">= %d sim s / wall s" % DISK_GOAL,
               met=rate >= DISK_GOAL and run["won"] == len(levels),
               note="the same run with --data-dir: preferences and analytics state written to disk as they "
                    "change; %.3f wall s of play, %.3f for the whole process; median of %d runs; load average %s"
                    % (run["play_s"], run["wall_s"], run["runs"], load_average()))
    code, rss, out = peak_rss(disk_cmd, workdir, 600)
    name = "peak RSS headless, all levels"
    if code != 0 or rss is None:
        not_measured(results, name, "MB", "<= 30 MB", "the headless playthrough did not run")
    else:
        figure(results, name, round(rss, 1), "MB", "<= 30 MB", met=rss <= 30)


def offscreen_start_figure(results, workdir, base):
    """The older start-up figure: process start to exit, one off-screen frame rendered, read back and written
    as a PNG. Kept beside the windowed figure for comparison with earlier tables."""
    name = "start to exit, one off-screen frame written as PNG"
    cmd = base + ["--screenshot", str(workdir / "first-frame.png"), "--frames", "1"]
    walls = []
    for _ in range(5):
        code, wall, out = run_timed(cmd, workdir, 60)
        if code != 0:
            not_measured(results, name, "ms", "reported, no goal", "exit %d: %s" % (code, out.strip()[-200:]))
            return
        walls.append(wall)
    figure(results, name, round(statistics.median(walls) * 1000, 1), "ms", "reported, no goal",
           note="median of 5; `--screenshot F --frames 1` timed to process exit: off-screen GL context, content, "
                "one frame, reading it back, encoding the PNG (about a quarter of it), teardown; load average %s"
                % load_average())


def windowed_figures(results, workdir, base, empty_window):
    """Under one virtual display of its own: start to first frame, and peak RSS of level 1 beside the bare window."""
    goal = "<= 200 ms"
    names = ("start to first frame", "peak RSS windowed, level 1", "peak RSS windowed, level 1, over an empty GL window")
    if not shutil.which("Xvfb"):
        for name, unit, g in zip(names, ("ms", "MB", "MB"), (goal, "<= 80 MB", "<= 25 MB")):
            not_measured(results, name, unit, g, "Xvfb is not installed")
        return
    data = workdir / "data-window"
    data.mkdir(parents=True, exist_ok=True)
    window_cmd = base[:3] + ["--data-dir", str(data)]
    try:
        with VirtualDisplay() as display:
            # The first run fills the driver's shader cache; a player's second start is the usual one.
            first_frame(window_cmd + ["--frames", "1"], workdir, display.env)
            spawned, inside, failure = [], [], None
            for _ in range(7):
                ms, main_ms, failure = first_frame(window_cmd + ["--frames", "1"], workdir, display.env)
                if failure:
                    break
                spawned.append(ms)
                inside.append(main_ms)
            if failure:
                not_measured(results, names[0], "ms", goal, failure)
            else:
                value = statistics.median(spawned)
                figure(results, names[0], round(value, 1), "ms", goal, met=value <= 200,
                       note="median of 7 windowed starts of the game (`--data-dir D --frames 1` under Xvfb, Mesa's "
                            "software GL, the driver's shader cache warm), from spawning the process to its line saying "
                            "the first frame was swapped to the window; %.1f ms of that from main() on (median); "
                            "load average %s" % (statistics.median(inside), load_average()))
            code, ours, out = peak_rss(window_cmd + ["--autoplay", "--levels", "1", "--frames", "3600"], workdir, 600,
                                       env=display.env)
            if code != 0 or ours is None:
                not_measured(results, names[1], "MB", "<= 80 MB", "windowed run failed (exit %d): %s" % (code, out[-200:]))
                not_measured(results, names[2], "MB", "<= 25 MB", "the windowed run failed")
                return
            figure(results, names[1], round(ours, 1), "MB", "<= 80 MB", met=ours <= 80)
            empty = None
            if empty_window.is_file():
                code, empty, out = peak_rss([str(empty_window), "--frames", "600"], workdir, 120, env=display.env)
                if code != 0:
                    empty = None
            if empty is None:
                not_measured(results, names[2], "MB", "<= 25 MB", "bench_empty_window did not build or run")
            else:
                figure(results, names[2], round(ours - empty, 1), "MB", "<= 25 MB", peer=round(empty, 1),
                       met=ours - empty <= 25,
                       note="our peak RSS over level 1 played by the bot (%.1f MB) less that of bench_empty_window, the "
                            "program's own SDL window and GL context cleared and swapped 600 times (the peer), on the "
                            "same virtual display and driver in the same run" % ours)
    except OSError as e:
        for name, unit, g in zip(names, ("ms", "MB", "MB"), (goal, "<= 80 MB", "<= 25 MB")):
            if name not in results:
                not_measured(results, name, unit, g, str(e))


def level_figures(results, runs, levels):
    for prefix, name, what in (("load/", "level scene load", "a reload: the scene file was parsed by an earlier load"),
                               ("load-cold/", "level scene load, file read and parsed", "the file read and parsed too")):
        loads = {k: v for k, v in runs.items() if k.startswith(prefix) and not v.get("error_occurred")}
        failed = sorted(k for k, v in runs.items() if k.startswith(prefix) and v.get("error_occurred"))
        if loads:
            worst = max(loads.items(), key=lambda kv: seconds(kv[1]))
            value = seconds(worst[1]) * 1000
            figure(results, name, round(value, 3), "ms", "<= 20 ms", met=value <= 20 and not failed,
                   note="slowest of %d (%s), %s%s" % (len(loads), worst[0], what,
                                                     "; failed to load: " + ", ".join(failed) if failed else ""))
        else:
            not_measured(results, name, "ms", "<= 20 ms",
                         "no level scenes to load" if not levels else "the level-load program did not run")

    # Steady play of every shipped level (bench/PlayBench.cpp, run by the level-load program).
    played = {}
    for level in levels:
        name = "heap allocations per frame, %s steady play" % level
        run = runs.get("play/" + level)
        if run and not run.get("error_occurred"):
            played[level] = run
            figure(results, name, round(run["allocs_per_frame"], 2), "allocations", "0",
                   met=run["allocs_per_frame"] == 0,
                   note="mean over the %d frames of play from a quarter second after the start to the result, cuts "
                        "and the finish included; median frame %d, busiest frame %d; CPU %.4f ms per frame"
                        % (run["frames"], run["allocs_median_frame"], run["allocs_max_frame"],
                           run["cpu_ms_per_frame"]))
        else:
            not_measured(results, name, "allocations", "0",
                         run.get("error_message", "the level did not play") if run else "the level-load program did not run")

    # The busiest level is the one whose frames cost the most CPU in this run.
    name = "CPU per frame, level scene"
    if not played:
        not_measured(results, name, "ms", "<= 0.5 ms", "no level played")
        return None
    ranked = sorted(played.items(), key=lambda kv: kv[1]["cpu_ms_per_frame"], reverse=True)
    busiest, run = ranked[0]
    value = run["cpu_ms_per_frame"]
    figure(results, name, round(value, 4), "ms", "<= 0.5 ms", met=value <= 0.5,
           note="%s, the busiest of the %d levels in this run (the next: %s): the mean CPU per frame over its play by "
                "the bot, headless with the null renderer (the modelled food, the shadow casters and the effects are "
                "all in the scene; nothing is drawn), median of the runs; load average %s"
                % (busiest, len(played), ", ".join("%s %.4f ms" % (k, v["cpu_ms_per_frame"]) for k, v in ranked[1:4]),
                   load_average()))
    return busiest


def gl_frame_figure(results, render_program, content, workdir, busiest):
    name = "GL frame time, level scene, software renderer"
    goal = "reported beside the flat look's figure as a ratio"
    if not render_program.is_file():
        not_measured(results, name, "ms", goal, "bench_render did not build")
        return
    if not busiest:
        not_measured(results, name, "ms", goal, "no busiest level was measured")
        return
    number = int(busiest[len("Level"):])
    cmd = [str(render_program), "--content", str(content), "--level", str(number), "--frames", "150", "--warmup", "30",
           "--rounds", "2"]
    code, wall, out = run_timed(cmd, workdir, 600)
    try:
        data = json.loads(out[out.index("{"):out.rindex("}") + 1])
    except ValueError:
        data = None
    if code != 0 or not data:
        not_measured(results, name, "ms", goal, "bench_render failed (exit %d): %s" % (code, out.strip()[-200:]))
        return
    ours, flat = data["level"]["median_ms"], data["demo"]["median_ms"]
    figure(results, name, round(ours, 2), "ms", goal, peer=round(flat, 2), ratio=round(ours / flat, 2),
           note="%s played by the bot, drawn off screen at %dx%d by %s: the median frame (the bot, the engine's step, "
                "the renderer, glFinish and the swap) over 2 rounds of 150 frames after 30; the peer is the code-built "
                "demo scene (boxes and cylinders with the procedural textures, no food models; the same renderer and "
                "shading, its sun's shadow map on) in turns with it in the same process. The flat look as it was "
                "(no models, shadows or the new shading) cannot be selected in this build, so the demo scene stands "
                "for it; load average %s" % (busiest, data["width"], data["height"], data["driver"], load_average()))


def game_figures(results, program, content, workdir, programs):
    levels = level_names(content)
    data = workdir / "data"
    data.mkdir(parents=True, exist_ok=True)
    base = [str(program), "--content", str(content), "--data-dir", str(data), "--reset-progress"]
    if not program.is_file():
        for name, unit, goal in (("headless level playthrough", "sim s / wall s", ">= %d sim s / wall s" % PLAY_GOAL),
                                 ("headless level playthrough, progress on disk", "sim s / wall s",
                                  ">= %d sim s / wall s" % DISK_GOAL),
                                 ("start to first frame", "ms", "<= 200 ms"),
                                 ("peak RSS windowed, level 1, over an empty GL window", "MB", "<= 25 MB")):
            not_measured(results, name, unit, goal, "the program did not build")
    elif not levels:
        not_measured(results, "headless level playthrough", "sim s / wall s", ">= %d sim s / wall s" % PLAY_GOAL,
                     "no level scenes in content/")
    else:
        playthrough_figures(results, program, content, workdir, levels, base)
        windowed_figures(results, workdir, base, programs / "bench_empty_window")
        offscreen_start_figure(results, workdir, base)

    busiest = level_figures(results, load_runs(workdir / "levels.json"), levels)
    gl_frame_figure(results, programs / "bench_render", content, workdir, busiest)


def engine_figures(results, out):
    events = load_runs(out / "events.json")
    frame = load_runs(out / "frame.json")
    slicer = load_runs(out / "slicer.json")

    listeners, callbacks = events.get("event/raise-10-listeners"), events.get("event/raise-10-callbacks")
    signals, vector = events.get("peer/signals2-10-slots"), events.get("peer/function-vector-10")
    for label, run in (("10 listeners", listeners), ("10 callbacks", callbacks)):
        # Against the vector the paired benchmark stands: both sides timed in turns in one loop.
        paired = events.get("event/raise-%s-vs-function-vector" % label.replace(" ", "-"))
        if paired and paired.get("peer_ns"):
            ours, theirs = paired["ours_ns"], paired["peer_ns"]
            figure(results, "event raise, %s vs function vector" % label, round(ours, 1), "ns", "<= 1.1x function vector",
                   round(theirs, 1), round(ours / theirs, 3), met=ours / theirs <= 1.1,
                   note="medians of 5 repetitions of batches of 128 raises and 128 vector walks over the same ten "
                        "receivers, timed in turns in one loop; load average %s" % load_average())
        for peer_label, peer, limit in (("signals2", signals, 0.1), ("function vector", vector, 1.1)):
            name = "event raise, %s vs %s" % (label, peer_label)
            goal = "<= %gx %s" % (limit, peer_label)
            if peer_label == "function vector" and name in results:
                continue
            if not run:
                not_measured(results, name, "ns", goal, "bench_events did not run")
                continue
            ours = seconds(run) * 1e9
            if peer:
                theirs = seconds(peer) * 1e9
                figure(results, name, round(ours, 1), "ns", goal, round(theirs, 1), round(ours / theirs, 3),
                       met=ours / theirs <= limit,
                       note="medians of 5 repetitions, the benchmarks interleaved at random so load falls on both "
                            "alike; load average %s" % load_average())
            else:
                not_measured(results, name, "ns", goal, "the peer did not run")

    for case, label in (("sphere-10k", "10k-triangle sphere"), ("sphere-100k", "100k-triangle sphere"),
                        ("ring-10k", "10k-triangle ring"), ("ring-100k", "100k-triangle ring")):
        cut = slicer.get("PlaneSlicer/both-sides-capped/" + case)
        cgal = slicer.get("CGAL/clip-one-side-closed/" + case)
        name = "plane slice, %s, both sides capped" % label
        big = case.endswith("100k")
        limit_ms, faster = (1.0, 100) if big else (None, 50)
        goal = ("<= 1 ms; " if big else "") + ">= %dx faster than CGAL clip" % faster
        if cut:
            ours = seconds(cut) * 1e3
            in_time = limit_ms is None or ours <= limit_ms
            if cgal:
                theirs = seconds(cgal) * 1e3
                figure(results, name, round(ours, 3), "ms", goal, round(theirs, 3), round(ours / theirs, 4),
                       met=in_time and theirs / ours >= faster,
                       note="%.0fx faster than CGAL; ours the median of 15 repetitions of at least 0.1 s; load "
                            "average %s" % (theirs / ours, load_average()))
            else:
                figure(results, name, round(ours, 3), "ms", goal, note="CGAL not found: no peer", met=False)
        else:
            not_measured(results, name, "ms", goal, "bench_slicer did not run")

    run = frame.get("frame/code-built-scene")
    if run:
        value = seconds(run) * 1e3
        figure(results, "CPU per frame, code-built scene", round(value, 4), "ms", "<= 1 ms", met=value <= 1,
               note="36 bodies, 8 triggers, kinematic blade, 30 behaviours, a 4-bar HUD; 60 frames/s, 20 ms physics step")
        allocations = run.get("allocs_per_frame", -1)
        figure(results, "heap allocations per frame, steady play", round(allocations, 3),
               "allocations", "0", met=allocations == 0,
               note="code-built scene, counted over the measured frames after 180 frames")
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
                   round(theirs, 1), round(theirs / ours, 3), note=STEP_NOTE, met=theirs / ours <= 1.25)
        else:
            not_measured(results, name, "sim s / wall s", "<= 1.25x bare Bullet", "the bare Bullet peer did not run")
    else:
        not_measured(results, name, "sim s / wall s", "<= 1.25x bare Bullet", "bench_frame did not run")


def print_table(results):
    rows = [("figure", "value", "goal", "peer", "ratio", "")]
    for name, e in results.items():
        value = "not measured" if e["value"] is None else "%s %s" % (e["value"], e["unit"])
        peer = "" if e.get("peer") is None else "%s %s" % (e["peer"], e["unit"])
        ratio = "" if e.get("ratio") is None else "%sx" % e["ratio"]
        met = {True: "met", False: "MISSED"}.get(e.get("met"), "")
        rows.append((name, value, e["goal"], peer, ratio, met))
    widths = [max(len(r[i]) for r in rows) for i in range(6)]
    for i, r in enumerate(rows):
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
        if i == 0:
            print("  ".join("-" * w for w in widths))
    notes = [(n, e["note"]) for n, e in results.items() if e.get("note")]
    if notes:
        print()
        for n, note in notes:
            print("%s: %s" % (n, note))
    print("\nratio: our time over the peer's (below 1 is faster than the peer). Load average at the end: %s"
          % load_average())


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
    parser.add_argument("--programs", required=True, help="folder of the bench programs (bench_render, bench_empty_window)")
    parser.add_argument("--content", required=True)
    parser.add_argument("--out", required=True, help="results.json to write")
    args = parser.parse_args()
    # The program runs inside the results folder, so every path is made absolute first.
    out = Path(args.results).resolve()
    results = {}
    engine_figures(results, out)
    game_figures(results, Path(args.program).resolve(), Path(args.content).resolve(), out, Path(args.programs).resolve())
    web_figures(results)
    Path(args.out).write_text(json.dumps(results, indent=2) + "\n")
    print_table(results)
    print("wrote %s" % args.out)


if __name__ == "__main__":
    sys.exit(main())
