"""The studio where the web view keeps text larger than the page asks (a halved font DPI: lengths are
halved but text stays at its smallest readable size): the workspace list shows its whole entry, and the
Editor's track label column holds its name and both toggles, with the ruler, the playhead and the
clips placed from its edge."""

import unittest

from frame_support import wait_for_studio
from harness import ProgramTestCase, World
from webdriver import wait_until

# The room a list's text has against the width its shown entry takes, in the list's own font.
LIST_ROOM = """
const list = document.getElementById('ws-sel');
const style = getComputedStyle(list);
const pen = document.createElement('canvas').getContext('2d');
pen.font = style.font;
const room = list.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
return [pen.measureText(list.selectedOptions[0].textContent).width, room];
"""
# Each label's toggles against its column, and where the corner and the playhead at frame 0 begin.
LABEL_PLACES = """
const tl = document.getElementById('ed-tl').getBoundingClientRect();
const labels = [...document.querySelectorAll('#ed-tl .ed-label')].map(label => {
  const box = label.getBoundingClientRect();
  const edge = box.left + label.clientWidth;
  return {overflow: label.scrollWidth - label.clientWidth,
          past: Math.max(...[...label.children].map(c => c.getBoundingClientRect().right - edge)),
          right: box.right - tl.left};
});
const corner = document.querySelector('#ed-tl .ed-ruler-corner').getBoundingClientRect();
const line = document.querySelector('#ed-tl .ed-playhead').getBoundingClientRect();
return {labels, corner: corner.right - tl.left, playhead: line.left - tl.left};
"""


class HalvedFontDpiWorld(World):
    def env(self):
        env = super().env()
        env.update(GDK_DPI_SCALE="0.5")
        return env


class LargeText(ProgramTestCase):
    world_class = HalvedFontDpiWorld

    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app)

    def test_the_workspace_list_shows_its_whole_entry(self):
        text, room = self.app.execute(LIST_ROOM)
        self.assertLessEqual(text, room, f"the list's entry is cut: {text} against {room}")

    def test_the_track_labels_hold_their_toggles_and_the_tracks_start_at_their_edge(self):
        self.app.execute("document.querySelector('#nav a[data-page=\"editor\"]').click();")
        wait_until(lambda: self.app.execute("return document.querySelector('#ed-tl .ed-label').offsetWidth > 0;"),
                   what="the track labels")
        places = self.app.execute(LABEL_PLACES)
        self.assertTrue(places["labels"])
        for label in places["labels"]:
            self.assertLessEqual(label["overflow"], 0, places)
            self.assertLessEqual(label["past"], 0, places)
        # The column's width reaches the tracks once laid out: the playhead at frame 0 stands at its edge.
        edge = places["labels"][0]["right"]
        self.assertAlmostEqual(places["corner"], edge, delta=1.5)
        wait_until(lambda: abs(self.app.execute(LABEL_PLACES)["playhead"] - edge) <= 1.5,
                   what="the playhead at the label column's edge")


if __name__ == "__main__":
    unittest.main()
