#!/usr/bin/env python3
"""The difficulty report: its figures are worked out from the played tries, and the committed
docs/difficulty.json covers the shipped levels in build order, in the issue's shape."""
import importlib.util
import json
import os
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")


def load():
    location = importlib.util.spec_from_file_location("difficulty", os.path.join(ROOT, "scripts", "difficulty.py"))
    module = importlib.util.module_from_spec(location)
    location.loader.exec_module(module)
    return module


def run(*tries):
    return {"attempts": [{"won": won, "seconds": seconds} for won, seconds in tries]}


class DifficultyReport(unittest.TestCase):
    def setUp(self):
        self.report = load()

    def test_the_figures_come_from_the_tries(self):
        runs = [run((True, 4.0)), run((False, 1.0), (True, 5.0)), run((False, 1.0), (False, 2.0), (True, 6.0)),
                run(*[(False, 1.0)] * self.report.MAX_ATTEMPTS)]
        s = self.report.summary(runs)
        self.assertEqual(s["firstTryWinRate"], 0.25)
        self.assertEqual(s["meanAttempts"], (1 + 2 + 3 + self.report.MAX_ATTEMPTS) / 4)
        self.assertEqual(s["meanSecondsToWin"], round((4.0 + 6.0 + 9.0) / 3, 2))
        self.assertEqual(s["wonWithin"], 0.75)

    def test_the_goals_catch_each_kind_of_miss(self):
        def row(level, chapter, rate, bot=True, held=False, obstacle=True):
            return {"level": level, "chapter": chapter, "careful": {"firstTryWinRate": rate}, "botWon": bot,
                    "holdWon": held, "obstacle": obstacle}
        self.assertEqual(self.report.check_goals([row("Level1", 1, 0.95), row("Level2", 2, 0.5)]), [])
        faults = self.report.check_goals([row("Level1", 1, 0.85), row("Level2", 1, 0.6, bot=False),
                                          row("Level3", 1, 0.3, held=True)])
        for expected in ("Level1: careful first-try win 85% is under 90%", "Level2: 25% harder than Level1",
                         "Level2: the look-ahead bot", "Level3: careful first-try win 30% is under 35%",
                         "Level3: a finger held all the time wins it"):
            self.assertTrue(any(f.startswith(expected) for f in faults), (expected, faults))

    def test_the_committed_report_covers_the_shipped_levels(self):
        with open(os.path.join(ROOT, "docs", "difficulty.json")) as f:
            levels = json.load(f)["levels"]
        shipped = self.report.shipped_levels()
        self.assertEqual([l["level"] for l in levels], [f"Level{n}" for n, _, _, _ in shipped],
                         "run make difficulty after changing the levels")
        self.assertEqual([l["chapter"] for l in levels], [c + 1 for _, c, _, _ in shipped])
        for l in levels:
            self.assertEqual(set(l), {"level", "chapter", "firstTryWinRate", "meanAttempts", "meanSecondsToWin"})
            self.assertTrue(0 <= l["firstTryWinRate"] <= 1 and l["meanAttempts"] >= 1, l)


if __name__ == "__main__":
    unittest.main()
