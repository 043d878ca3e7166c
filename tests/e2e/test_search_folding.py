"""Every search of the studio finds a name as people write it: the Turkish dotted and dotless i as the
plain one whatever the case, and Arabic-Indic digits as 0-9, in the Library, the Presets page and the
command palette."""

from frame_support import click
from harness import make_png
from keyboard_support import CTRL, ESCAPE, press, type_text
from library_support import card_titles
from test_library import LibraryPage, place
from webdriver import wait_until

TURKISH = "İstanbul ılık.png"
ARABIC_YEAR = "render ٢٠٢٤.png"
PERSIAN_YEAR = "render ۲۰۲۵.png"
PLAIN = "ilk 2023.png"


class SearchFolding(LibraryPage):
    @classmethod
    def prepare_world(cls, world):
        for age, name in enumerate((TURKISH, ARABIC_YEAR, PERSIAN_YEAR, PLAIN)):
            place(world, name, lambda p: make_png(p, "96x54", "teal"), age * 10)

    def test_1_the_library_finds_turkish_i_and_other_digits_as_typed(self):
        self.open_library("4 renders")
        for query, found in [
            ("istanbul", [TURKISH]),
            ("İSTANBUL", [TURKISH]),
            ("ISTANBUL", [TURKISH]),
            ("ilik", [TURKISH]),
            ("ILIK", [TURKISH]),
            ("ılık", [TURKISH]),
            ("2024", [ARABIC_YEAR]),
            ("٢٠٢٥", [PERSIAN_YEAR]),
            ("202", [ARABIC_YEAR, PERSIAN_YEAR, PLAIN]),
            ("ılk", [PLAIN]),
        ]:
            with self.subTest(query=query):
                self.search(query)
                self.wait_text("lib-count", lambda t, q=query, n=len(found): t == f'{n} renders matching "{q}"',
                               f"the count for {query}")
                self.assertEqual(sorted(card_titles(self.app)), sorted(found))
        self.search("")

    def test_2_the_presets_search_and_the_palette_fold_the_same_way(self):
        click(self.app, '#nav a[data-page="presets"]')
        cards = "return [...document.querySelectorAll('#preset-cards > *')].filter(c => !c.hidden).length;"
        wait_until(lambda: self.app.execute(cards) > 1, timeout=60, what="the preset cards")
        every = self.app.execute(cards)
        type_text(self.app, ".workflow-search", "VİDEO")
        shown = self.app.execute(cards)
        type_text(self.app, ".workflow-search", "video")
        self.assertEqual(self.app.execute(cards), shown)
        self.assertLess(0, shown)
        self.assertLess(shown, every)
        self.app._call("POST", f"/element/{self.app.find('.workflow-search')}/clear", {})  # noqa: SLF001
        self.app.execute("document.querySelector('.workflow-search').dispatchEvent(new Event('input'));")

        press(self.app, CTRL, "k")
        wait_until(lambda: not self.app.execute("return document.getElementById('palette').hidden;"),
                   what="the palette")
        type_text(self.app, "#palette-input", "LİBRARY")
        self.assertIn("Go to Library", self.app.execute(
            "return [...document.querySelectorAll('#palette-list .pal-title')].map(t => t.textContent);"))
        press(self.app, ESCAPE)
        click(self.app, '#nav a[data-page="generate"]')
