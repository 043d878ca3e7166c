"""The studio's keyboard and layout tools through the program: the command palette, the shortcuts,
the interface level across a restart, the side bar's handle, workspaces and the pre-flight estimate."""

import json
import os
import unittest

from bundled_engine import StudioOnBundledEngine
from frame_support import click, settle, text_of, wait_for_studio
from keyboard_support import CTRL, DOWN, ENTER, ESCAPE, press, type_text
from generate_support import choose, shown
from harness import ARTIFACTS
from webdriver import wait_until

SHOWN_PAGE = "return document.querySelector('#app > section.page.on').dataset.page;"
SIDE_WIDTH = "return Math.round(document.getElementById('side').getBoundingClientRect().width);"


class StudioTools(StudioOnBundledEngine):
    def setUp(self):
        click(self.app, '#nav a[data-page="generate"]')

    def page(self):
        return self.app.execute(SHOWN_PAGE)

    def snapshot(self, name):
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, f"StudioTools.{name}.png"))

    def palette_open(self):
        return self.app.execute("return !document.getElementById('palette').hidden;")

    def palette_items(self):
        return self.app.execute("return [...document.querySelectorAll('#palette-list li')].map(li => "
                                "[li.querySelector('.pal-title').textContent, li.querySelector('.pal-group').textContent]);")

    def drag_handle_to(self, x):
        box = self.app.execute("const r = document.getElementById('ws-handle').getBoundingClientRect();"
                               "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];")
        self.app._call("POST", "/actions", {"actions": [{  # noqa: SLF001
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
                {"type": "pointerMove", "origin": "viewport", "x": box[0], "y": box[1]},
                {"type": "pointerDown", "button": 0},
                {"type": "pointerMove", "origin": "viewport", "x": (box[0] + x) // 2, "y": box[1], "duration": 100},
                {"type": "pointerMove", "origin": "viewport", "x": x, "y": box[1], "duration": 100},
                {"type": "pointerUp", "button": 0},
            ]}]})
        self.app._call("DELETE", "/actions")  # noqa: SLF001

    def test_1_palette_opens_with_ctrl_k_filters_and_runs_with_enter(self):
        press(self.app, CTRL, "k")
        wait_until(self.palette_open, what="the palette")
        self.assertTrue(self.app.execute("return document.activeElement.id === 'palette-input';"))
        self.assertEqual(len(self.palette_items()), 29)
        # The built-in presets make no video-to-video: that mode's button is disabled, so it is not offered.
        type_text(self.app, "#palette-input", "mode:")
        self.assertEqual([title for title, _ in self.palette_items()],
                         ["Mode: Text to Image", "Mode: Image to Image", "Mode: Text to Video", "Mode: Image to Video"])
        type_text(self.app, "#palette-input", "lib")
        self.assertEqual(self.palette_items(), [["Go to Library", "Navigate"], ["Open output folder", "Library"]])
        self.snapshot("palette_filtered")
        press(self.app, ENTER)
        wait_until(lambda: self.page() == "library", what="the Library page")
        self.assertFalse(self.palette_open())

        # Arrow keys choose; a query with no match leaves Enter without effect; Escape closes.
        click(self.app, "#chrome-palette")
        wait_until(self.palette_open, what="the palette from its button")
        type_text(self.app, "#palette-input", "quality")
        press(self.app, DOWN)
        self.assertEqual(self.app.execute("return document.getElementById('palette-input')"
                                          ".getAttribute('aria-activedescendant');"), "pal-1")
        type_text(self.app, "#palette-input", "no such command")
        self.assertEqual(self.palette_items(), [])
        press(self.app, ENTER)
        self.assertTrue(self.palette_open())
        self.assertEqual(self.page(), "library")
        # Tab stays in the palette; closing gives the focus back to the button that opened it.
        press(self.app, "\ue004")
        self.assertTrue(self.app.execute("return document.activeElement.id === 'palette-input';"))
        press(self.app, ESCAPE)
        wait_until(lambda: not self.palette_open(), what="the palette to close")
        self.assertEqual(self.app.execute("return document.activeElement.id;"), "chrome-palette")

    def test_2_page_shortcuts_and_ctrl_enter_queue_one_job(self):
        for key, page in (("3", "library"), ("6", "settings"), ("4", "queue"), ("1", "generate")):
            press(self.app, CTRL, key)
            wait_until(lambda: self.page() == page, what=f"Ctrl+{key} to show {page}")
        type_text(self.app, "#prompt", "a lighthouse at dusk")
        press(self.app, CTRL, ENTER)
        rows = "return [...document.querySelectorAll('#queue-list .queue-row')].map(r => r.className);"
        wait_until(lambda: self.app.execute(rows) == ["queue-row done"], timeout=180, what="the one job done")
        self.assertEqual(self.app.execute(rows), ["queue-row done"])

    def test_3_preflight_estimate_follows_the_model_and_hides_for_the_cloud(self):
        choose(self.app, "generation-source", "native")
        wait_until(lambda: "Pre-flight" in (text_of(self.app, "preflight") or ""), what="the pre-flight panel")
        choose(self.app, "native-model", "ltx-2.5")
        choose(self.app, "native-length", "121")
        lines = self.app.execute("return [...document.querySelectorAll('#preflight-body p')].map(p => p.textContent);")
        self.assertEqual(lines, ["LTX 2.5 22B 8 steps, 121 frames",
                                 "Time about 9 min (includes about 2 min to load this model)",
                                 "Memory streams from RAM, about 24 GB RAM", "a new prompt adds about 80 s once"])
        self.app.execute("document.getElementById('preflight').scrollIntoView({block: 'center'});")
        self.snapshot("preflight_ltx")
        choose(self.app, "generation-source", "cloud")
        self.assertFalse(shown(self.app, "preflight"))
        choose(self.app, "generation-source", "native")
        choose(self.app, "native-model", "flux3-klein")
        choose(self.app, "native-length", "49")
        self.assertTrue(shown(self.app, "preflight"))

    def test_4_side_bar_handle_and_a_saved_workspace(self):
        self.drag_handle_to(900)
        wait_until(lambda: self.app.execute(SIDE_WIDTH) == 360, what="the side bar at its widest")
        self.drag_handle_to(300)
        wait_until(lambda: self.app.execute(SIDE_WIDTH) == 300, what="the side bar at 300 pixels")
        click(self.app, '#nav a[data-page="library"]')
        type_text(self.app, "#ws-name", "Review")
        click(self.app, "#ws-save")
        self.assertEqual(self.app.execute("return document.getElementById('ws-sel').value;"), "s:Review")
        saved = json.loads(self.app.execute("return localStorage.getItem('zorv.ws.saved');"))
        self.assertEqual(saved, {"Review": {"page": "library", "w": 300, "collapsed": False}})

        choose(self.app, "ws-sel", "b:Cut")
        wait_until(lambda: self.page() == "cut" and self.app.execute(SIDE_WIDTH) == 0, what="the Cut workspace")
        self.snapshot("cut_workspace_side_bar_hidden")
        choose(self.app, "ws-sel", "s:Review")
        wait_until(lambda: self.page() == "library" and self.app.execute(SIDE_WIDTH) == 300, what="the saved workspace")
        self.app.execute("document.getElementById('ws-handle').dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));")
        wait_until(lambda: self.app.execute(SIDE_WIDTH) == 208, what="the style sheet's width")

    def test_5_stored_widths_are_clamped_when_read(self):
        self.app.execute("localStorage.setItem('zorv.ws.side', JSON.stringify({w: 5000, collapsed: false}));"
                         "localStorage.setItem('zorv.ws.saved', JSON.stringify({Huge: {page: 'queue', w: 99999}}));"
                         "location.reload();")
        wait_until(lambda: self.app.execute("return document.readyState === 'complete' && !!document.getElementById('ws-sel');"),
                   what="the reload")
        wait_for_studio(self.app)
        # The side bar takes its stored width as the studio is laid out, a moment after it shows.
        wait_until(lambda: self.app.execute(SIDE_WIDTH) == 360, what="the clamped side bar")
        self.app.execute("document.getElementById('ws-handle').dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));")
        choose(self.app, "ws-sel", "s:Huge")
        wait_until(lambda: self.page() == "queue" and self.app.execute(SIDE_WIDTH) == 360, what="the clamped workspace")
        press(self.app, CTRL, "\\")
        wait_until(lambda: self.app.execute(SIDE_WIDTH) == 0, what="the hidden side bar")
        press(self.app, CTRL, "\\")
        wait_until(lambda: self.app.execute(SIDE_WIDTH) == 360, what="the side bar back")
        self.app.execute("localStorage.removeItem('zorv.ws.saved');"
                         "document.getElementById('ws-handle').dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));")

    def test_6_simple_level_hides_tuning_and_batch_and_survives_a_restart(self):
        panels = ("return ['p-tune', 'p-batch', 'preflight'].map(c => "
                  "document.querySelector('.controls > .' + c).getClientRects().length > 0);")
        choose(self.app, "generation-source", "native")
        self.assertEqual(self.app.execute(panels), [True, True, True])
        click(self.app, '#layout-switch button[data-level="simple"]')
        self.assertEqual(self.app.execute(panels), [False, False, True])
        type(self).stop_program()
        type(self).start_program()
        self.assertEqual(self.app.execute(panels), [False, False, True])
        self.assertEqual(self.app.execute("return document.querySelector('#layout-switch button[aria-pressed=\"true\"]')"
                                          ".textContent;"), "Simple")


if __name__ == "__main__":
    unittest.main()
