"""The studio as a screen reader reads it: the window's accessibility tree, walked through AT-SPI,
names every control of every page; a Library card is a group of its own three buttons; the Editor's
transport, track toggles and clips are named for what they do."""

import os
import unittest

from frame_support import click, settle, wait_for_studio
from harness import ProgramTestCase, make_png
from screen_reader import flatten, reader_available, start_accessibility_bus, tree
from webdriver import wait_until

PAGES = ["generate", "storyboard", "editor", "cut", "fusion", "fairlight", "live", "library", "queue", "presets",
         "deliver", "settings"]
# What a user presses, types into or moves: each must say what it is for.
CONTROL_ROLES = {"push button", "toggle button", "check box", "radio button", "combo box", "entry", "password text",
                 "slider", "spin button", "link", "menu item", "list box", "tree", "table", "page tab"}


class ScreenReader(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        if not reader_available():
            raise unittest.SkipTest("python3-pyatspi is not installed")
        start_accessibility_bus()
        super().setUpClass()

    @classmethod
    def prepare_world(cls, world):
        make_png(os.path.join(world.engine_output, "render_a11y.png"))

    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app)

    def show(self, page):
        click(self.app, f'#nav a[data-page="{page}"]')
        wait_until(lambda: self.app.execute("return document.querySelector(`#app > section.page[data-page=${arguments[0]}]`)"
                                            ".classList.contains('on');", page), what=f"the {page} page")
        settle(self.app)

    def tree(self):
        """Every node of the program's windows, each with the nodes above it."""
        nodes = tree(self.driver.programs()[0])
        self.assertTrue(nodes, "the program is not in the accessibility tree")
        return nodes

    def named(self, nodes, role, name):
        return [n for n, _ in nodes if n["role"] == role and n["name"] == name]

    def test_every_control_of_every_page_is_named(self):
        unnamed = {}
        for page in PAGES:
            self.show(page)
            nodes = self.tree()
            self.assertTrue(self.named(nodes, "link", "Library"), f"the navigation is not read on {page}")
            blank = sorted({n["role"] for n, _ in nodes if n["role"] in CONTROL_ROLES and not n["name"].strip()})
            if blank:
                unnamed[page] = blank
        self.assertEqual(unnamed, {}, "controls without a name, by page")

    def test_the_library_card_holds_its_own_buttons(self):
        self.show("library")
        wait_until(lambda: self.app.execute("return !!document.querySelector('#grid .lib-card');"), what="the card")
        nodes = self.tree()
        cards = [(n, path) for n, path in nodes if n["name"] == "render_a11y.png" and n["children"]]
        self.assertEqual(len(cards), 1, "one card read as a group named by its file")
        buttons = [c["name"] for c, _ in flatten(cards[0][0]) if c["role"] == "push button"]
        self.assertEqual(buttons, ["Play render_a11y.png", "Show in folder", "Delete"])

    def test_the_editor_s_transport_and_track_toggles_say_what_they_do(self):
        self.show("editor")
        nodes = self.tree()
        for name in ("Start", "Reverse", "Play", "Forward", "End"):
            self.assertEqual(len(self.named(nodes, "push button", name)), 1, name)
        # The track toggles are read as toggles with their track.
        for name in ("Mute V1", "Lock A2"):
            self.assertEqual(len(self.named(nodes, "toggle button", name)), 1, name)
        self.assertFalse(self.named(nodes, "toggle button", "M"))
        # The symbols stay on screen, with the tooltips that name their keys.
        shown = self.app.execute("return ['ed-start', 'ed-play', 'ed-end'].map(id => {"
                                 " const b = document.getElementById(id); return [b.textContent, b.title]; });")
        self.assertEqual(shown, [["|◀", "Start (Home)"], ["▶", "Play/Pause (Space, K)"], ["▶|", "End"]])


if __name__ == "__main__":
    unittest.main()
