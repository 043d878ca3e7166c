"""One user's whole path on the bundled engine: a clip rendered on Generate, found in the Library, placed
on the editor's timeline and exported from Deliver's hop to the editor; the file plays at the size and
rate that were set, as long as the clip."""

import os

from bundled_engine import StudioOnBundledEngine, probe
from editor_support import answer_save_dialog
from frame_support import click, text_of
from generate_support import choose, open_generate
from keyboard_support import ESCAPE, press
from library_support import card_titles, lightbox_shown, open_card, snapshot
from test_generate_jobs import type_keys
from webdriver import wait_until


class WholePath(StudioOnBundledEngine):
    def timeline_clips(self):
        return self.app.execute("return document.querySelectorAll('#ed-tl .ed-clip').length;")

    def test_render_find_place_and_deliver(self):
        open_generate(self.app)
        click(self.app, '#mode-bar [data-kind="Text to Video"]')
        choose(self.app, "native-model", "wan-2.2")
        choose(self.app, "native-quality", "draft")
        choose(self.app, "native-length", "49")
        type_keys(self.app, "#prompt", "a lantern drifting down a river")
        self.press("#generate")
        self.wait_text("prog-text", lambda t: t.startswith("Done · "), "the clip to render", timeout=300)
        name = text_of(self.app, "result-tag").removeprefix("Result · ")
        rendered = probe(self.world.output_file(name))

        self.show("library")
        wait_until(lambda: name in card_titles(self.app), timeout=30, what="the clip's card")
        open_card(self.app, name)
        press(self.app, ESCAPE)
        wait_until(lambda: not lightbox_shown(self.app), what="the lightbox to close")

        path = f"{self.world.engine_output}/{name}"
        self.wait_in_pool(path)
        self.show("editor")
        self.app.execute("const s = document.getElementById('ed-fmt'); s.value = '1280x720';"
                         "s.dispatchEvent(new Event('change', {bubbles: true}));"
                         "const f = document.getElementById('ed-fps'); f.value = '25';"
                         "f.dispatchEvent(new Event('change', {bubbles: true}));")
        self.app.execute("[...document.querySelectorAll('#ed-pool .ed-asset')].find(a => a.title === arguments[0])"
                         ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));", path)
        wait_until(lambda: self.timeline_clips() >= 1, what="the clip on the timeline")

        self.show("deliver")
        self.press("#dl-edit")
        wait_until(lambda: self.app.execute("return document.activeElement && document.activeElement.id === 'ed-export';"),
                   what="the editor's export to take the focus")
        click(self.app, "#ed-export")
        wait_until(lambda: self.app.execute("return !!document.querySelector('.zorv-modal input[type=checkbox]');"),
                   what="the review")
        click(self.app, ".zorv-modal input[type=checkbox]")
        click(self.app, ".zorv-modal .zorv-modal-buttons button:last-child")
        out = os.path.join(self.world.elsewhere, "lantern.mp4")
        answer_save_dialog(out)
        self.wait_text("ed-msg", lambda t: t == "Exported lantern.mp4", "the export", timeout=180)
        snapshot(self.app, "WholePath.exported")

        delivered = probe(out)
        self.assertEqual((delivered["codec"], delivered["width"], delivered["height"]), ("h264", 1280, 720))
        self.assertEqual(delivered["fps"], 25)
        self.assertAlmostEqual(delivered["duration"], rendered["duration"], delta=0.1)
