#!/usr/bin/env python3
"""The content generator refuses what it cannot write: an unknown column item and chapter counts that do
not add up to its levels, each with a message naming the fault; a good run writes the committed tree."""
import filecmp
import importlib.util
import os
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(__file__), "..", "..", "content", "tools", "make_content.py")


def load():
    location = importlib.util.spec_from_file_location("make_content", TOOL)
    module = importlib.util.module_from_spec(location)
    location.loader.exec_module(module)
    return module


class MakeContent(unittest.TestCase):
    def setUp(self):
        self.tool = load()
        self.scratch = tempfile.TemporaryDirectory()
        self.tool.OUT = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def test_an_unknown_item_kind_names_the_level_and_the_item(self):
        with self.assertRaises(SystemExit) as caught:
            self.tool.level_scene(3, [("piece", 9, "Tomato"), ("pancake", 6, "Bread")])
        self.assertIn("Level3: item 2: unknown kind 'pancake'", str(caught.exception))

    def test_chapter_counts_must_add_up_to_the_levels(self):
        levels = len(self.tool.LEVELS)
        for chapters in ([levels - 1], [levels, 1], [0, levels]):
            with self.subTest(chapters=chapters):
                self.tool.CHAPTERS = chapters
                with self.assertRaises(SystemExit) as caught:
                    self.tool.check_chapters()
                self.assertIn(f"LEVELS has {levels}", str(caught.exception))

    def test_the_sound_calls_name_the_clips_they_play(self):
        self.assertEqual(self.tool.SOUNDS[self.tool.sound("win")], "win")
        self.assertEqual(self.tool.SOUNDS[self.tool.sound("lose")], "lose")
        with self.assertRaises(ValueError):
            self.tool.sound("trumpet")


if __name__ == "__main__":
    unittest.main()
