#!/usr/bin/env python3
"""Plays every shipped level many times with the simulated players and writes the difficulty report:
docs/difficulty.md, docs/difficulty.json and docs/difficulty.png (win rate by level, chapters marked).
Exits 1 when a goal of the shipped levels is missed.

usage: difficulty.py DIFFICULTY_PROGRAM [SEEDS] [JOBS]"""
import concurrent.futures
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")
DOCS = os.path.join(ROOT, "docs")
MAX_ATTEMPTS = 20
# Goals: the first chapter wins first time for nearly every careful player, no level is a wall, and the
# curve climbs gently within a chapter.
FIRST_CHAPTER_GOAL, FLOOR_GOAL, STEP_GOAL = 0.90, 0.35, 0.20


def shipped_levels():
    """(number, chapter index, index in chapter, has an obstacle) for every level in build order."""
    with open(os.path.join(CONTENT, "assets", "levels", "GameLevels.json")) as f:
        chapters = json.load(f)["levels"]
    levels, number = [], 1
    for c, chapter in enumerate(chapters):
        for i, _ in enumerate(chapter["levels"]):
            with open(os.path.join(CONTENT, "scenes", f"Level{number}.json")) as f:
                scene = f.read()
            levels.append((number, c, i, '"tag": "Obstacle"' in scene))
            number += 1
    return levels


def play(program, chapter, index, player, first, seeds):
    out = subprocess.run([program, CONTENT, str(chapter), str(index), player, str(first), str(seeds), str(MAX_ATTEMPTS)],
                         check=True, capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.strip()]


def first_won(run):
    return bool(run["attempts"]) and run["attempts"][0]["won"]


def summary(runs):
    won = [r for r in runs if r["attempts"] and r["attempts"][-1]["won"]]
    first = sum(1 for r in runs if first_won(r))
    return {
        "firstTryWinRate": round(first / len(runs), 3),
        # Runs not won within the attempts count as that many attempts.
        "meanAttempts": round(sum(len(r["attempts"]) if r in won else MAX_ATTEMPTS for r in runs) / len(runs), 2),
        # Play time over every try up to the win.
        "meanSecondsToWin": round(sum(sum(a["seconds"] for a in r["attempts"]) for r in won) / len(won), 2) if won else None,
        "wonWithin": round(len(won) / len(runs), 3),
    }


def check_goals(rows):
    faults = []
    for i, r in enumerate(rows):
        name, careful = r["level"], r["careful"]["firstTryWinRate"]
        if r["chapter"] == 1 and careful < FIRST_CHAPTER_GOAL:
            faults.append(f"{name}: careful first-try win {careful:.0%} is under {FIRST_CHAPTER_GOAL:.0%} in the first chapter")
        if careful < FLOOR_GOAL:
            faults.append(f"{name}: careful first-try win {careful:.0%} is under {FLOOR_GOAL:.0%}")
        if i > 0 and rows[i - 1]["chapter"] == r["chapter"]:
            drop = rows[i - 1]["careful"]["firstTryWinRate"] - careful
            if drop > STEP_GOAL + 1e-9:
                faults.append(f"{name}: {drop:.0%} harder than {rows[i - 1]['level']} (more than {STEP_GOAL:.0%})")
        if not r["botWon"]:
            faults.append(f"{name}: the look-ahead bot does not win it")
        if r["obstacle"] and r["holdWon"]:
            faults.append(f"{name}: a finger held all the time wins it, past an obstacle")
    return faults


def write_report(rows, faults, seeds):
    with open(os.path.join(DOCS, "difficulty.json"), "w") as f:
        json.dump({"levels": [{"level": r["level"], "chapter": r["chapter"], **{k: r["careful"][k] for k in (
            "firstTryWinRate", "meanAttempts", "meanSecondsToWin")}} for r in rows]}, f, indent=1)
        f.write("\n")
    lines = [
        "# Difficulty of the shipped levels",
        "",
        "Written by `make difficulty` from play, not by hand: every level is played from a fresh start by the",
        f"simulated player, {seeds} seeds per style, until it is won (at most {MAX_ATTEMPTS} tries). The player sees",
        "what the screen shows (where each obstacle is now, whether it glows, which way it goes), acts about",
        "250 ms ± 60 ms after seeing, presses and lets go ±30 ms off, and leads its own knife by its usual",
        "reaction. *Careful* waits above an obstacle until it is out of the way, going away and not glowing;",
        "*greedy* goes as soon as the way looks open. Seconds to win add up every try's play time.",
        "",
        "![Win rate by level](difficulty.png)",
        "",
        "| level | chapter | careful: first-try win | mean tries | mean seconds to win | greedy: first-try win | greedy mean tries | bot | held finger |",
        "|---|---|---|---|---|---|---|---|---|",
    ]
    for r in rows:
        c, g = r["careful"], r["greedy"]
        held = "won" if r["holdWon"] else "lost"
        lines.append(f"| {r['level']} | {r['chapter']} | {c['firstTryWinRate']:.0%} | {c['meanAttempts']:.2f} | "
                     f"{c['meanSecondsToWin'] if c['meanSecondsToWin'] is not None else '-'} | {g['firstTryWinRate']:.0%} | "
                     f"{g['meanAttempts']:.2f} | {'won' if r['botWon'] else 'LOST'} | {held}{'' if r['obstacle'] else ' (no obstacle)'} |")
    lines += ["", "## Goals", "",
              f"- every first-chapter level ≥ {FIRST_CHAPTER_GOAL:.0%} first-try wins for the careful player;",
              f"- no level under {FLOOR_GOAL:.0%}; within a chapter no level more than {STEP_GOAL * 100:.0f} points harder than the one before;",
              "- the look-ahead bot wins every level; a held finger loses every level with an obstacle in the knife's way.",
              ""]
    lines += [f"Missed: {f}" for f in faults] if faults else ["All goals are met."]
    with open(os.path.join(DOCS, "difficulty.md"), "w") as f:
        f.write("\n".join(lines) + "\n")
    draw(rows)


def draw(rows):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    x = list(range(1, len(rows) + 1))
    fig, ax = plt.subplots(figsize=(10, 4.2), dpi=100)
    ax.plot(x, [r["careful"]["firstTryWinRate"] * 100 for r in rows], "o-", color="#2a7a3a", label="careful")
    ax.plot(x, [r["greedy"]["firstTryWinRate"] * 100 for r in rows], "s--", color="#c0502a", label="greedy")
    for i in range(1, len(rows)):
        if rows[i]["chapter"] != rows[i - 1]["chapter"]:
            ax.axvline(i + 0.5, color="#888", linewidth=1)
    chapters = sorted({r["chapter"] for r in rows})
    for c in chapters:
        members = [i + 1 for i, r in enumerate(rows) if r["chapter"] == c]
        ax.text(sum(members) / len(members), 102, f"chapter {c}", ha="center", va="bottom", fontsize=9, color="#555")
    ax.axhline(FIRST_CHAPTER_GOAL * 100, color="#2a7a3a", linewidth=0.8, linestyle=":")
    ax.axhline(FLOOR_GOAL * 100, color="#c0502a", linewidth=0.8, linestyle=":")
    ax.set_xticks(x)
    ax.set_xlim(0.5, len(rows) + 0.5)
    ax.set_ylim(0, 110)
    ax.set_xlabel("level")
    ax.set_ylabel("first-try win rate (%)")
    ax.legend(loc="lower left")
    fig.tight_layout()
    fig.savefig(os.path.join(DOCS, "difficulty.png"))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    seeds = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else os.cpu_count()
    levels = shipped_levels()
    chunk = max(1, seeds // 4)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        tasks = {}
        for number, c, i, obstacle in levels:
            for player in ("careful", "greedy"):
                for first in range(0, seeds, chunk):
                    tasks[pool.submit(play, program, c, i, player, first, min(chunk, seeds - first))] = (number, player)
            for player in ("bot", "hold"):
                tasks[pool.submit(play, program, c, i, player, 0, 1)] = (number, player)
        runs = {}
        for future, key in tasks.items():
            runs.setdefault(key, []).extend(future.result())
    rows = []
    for number, c, i, obstacle in levels:
        rows.append({"level": f"Level{number}", "chapter": c + 1, "obstacle": obstacle,
                     "careful": summary(runs[(number, "careful")]), "greedy": summary(runs[(number, "greedy")]),
                     "botWon": first_won(runs[(number, "bot")][0]), "holdWon": first_won(runs[(number, "hold")][0])})
    faults = check_goals(rows)
    write_report(rows, faults, seeds)
    for r in rows:
        print(f"{r['level']:8} ch{r['chapter']} careful {r['careful']['firstTryWinRate']:.0%} "
              f"greedy {r['greedy']['firstTryWinRate']:.0%} bot {'won' if r['botWon'] else 'LOST'} "
              f"hold {'won' if r['holdWon'] else 'lost'}")
    for f in faults:
        print("goal missed:", f, file=sys.stderr)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
