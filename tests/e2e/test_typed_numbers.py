"""Typed numbers under a German and a French locale: each kind of number field (a stored whole number, a
stored decimal, one a press sends) reads the locale's own decimal and group marks, and text it cannot
read or a value outside its range leaves the stored value as it was and says so beside the field; a
press with such a text is refused in words, and a decimal typed with a comma reaches the engine."""

import json

from bundled_engine import BundledEngineWorld, StudioOnBundledEngine, probe
from frame_support import click, text_of
from generate_support import open_generate, shown
from keyboard_support import press, type_text
from webdriver import wait_until

TAB = "\ue004"
NNBSP = "\u202f"
NOT_WHOLE = "is not a whole number."
NOT_A_NUMBER = "is not a number."


def locale_world(lang):
    class LocaleWorld(BundledEngineWorld):
        def env(self):
            env = {k: v for k, v in super().env().items() if not k.startswith("LC_") and k not in ("LANG", "LANGUAGE")}
            env.update(LANG=lang, LC_ALL=lang, LANGUAGE=lang.split("_")[0])
            return env

    return LocaleWorld


class TypedNumbers(StudioOnBundledEngine):
    """Run by each locale below with its own tables."""

    lang = ""
    decimal = ""
    # (node type, parameter, field label, typed, stored afterwards, how the note starts or "" for none)
    fusion_table = []
    # (field id, typed, the press's refusal)
    press_table = []
    seconds_with_comma = ""

    def typed(self, css, text):
        """Typed as the keyboard would, then left with Tab; an empty text is the field cleared."""
        self.app.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'center'});", css)
        if text:
            type_text(self.app, css, text)
            press(self.app, TAB)
        else:
            self.app._call("POST", f"/element/{self.app.find(css)}/clear", {})  # noqa: SLF001

    def note_of(self, css):
        return self.app.execute(
            "const i = document.querySelector(arguments[0]);"
            "const n = document.getElementById(i.getAttribute('aria-describedby')); return n.hidden ? '' : n.textContent;",
            css)

    def shown(self, value):
        return str(value).replace(".", self.decimal)

    def stored_params(self):
        graph = json.loads(self.app.execute("return localStorage.getItem('zorv.fusion.graph');"))
        return {n["type"]: n["params"] for n in graph["nodes"]}

    def test_1_the_page_reads_the_locale(self):
        self.assertEqual(self.app.execute("return navigator.language;").split("-")[0], self.lang.split("_")[0])

    def test_2_fusion_fields_store_only_what_they_read_inside_their_range(self):
        self.show("fusion")
        click(self.app, "#fu-clear")
        for kind in ("generate", "blur"):
            click(self.app, f'#fusion button[data-add="{kind}"]')
        ids = {n["type"]: n["id"] for n in json.loads(self.app.execute(
            "return localStorage.getItem('zorv.fusion.graph');"))["nodes"]}
        for kind, param, label, typed, stored, note in self.fusion_table:
            with self.subTest(field=label, typed=typed):
                css = self.app.execute(
                    "document.getElementById('typed-under-test')?.removeAttribute('id');"
                    "const node = document.querySelector(`#fu-nodes .fu-node[data-id='${arguments[0]}']`);"
                    "const row = [...node.querySelectorAll('label.fu-param')].find(l => l.firstChild.textContent === arguments[1]);"
                    "row.querySelector('input').id = 'typed-under-test'; return '#typed-under-test';", ids[kind], label)
                self.typed(css, typed)
                self.assertEqual(self.stored_params()[kind][param], stored)
                shown = self.note_of(css)
                if note:
                    self.assertTrue(shown.startswith(f"“{typed}” {note}") or shown.startswith(note), shown)
                    self.assertTrue(shown.endswith(f"Not changed: it stays {self.shown(stored)}."), shown)
                    self.assertEqual(self.app.execute(f"return document.querySelector('{css}').getAttribute('aria-invalid');"), "true")
                else:
                    self.assertEqual(shown, "")

    def test_3_a_press_with_a_text_its_field_cannot_read_is_refused_in_words(self):
        self.show("fairlight")
        for field, typed, refusal in self.press_table:
            with self.subTest(field=field, typed=typed):
                self.typed(f"#{field}", typed)
                self.press("#fl-synth")
                self.assertEqual(text_of(self.app, "fl-synth-msg"), refusal)
                self.assertTrue(self.note_of(f"#{field}").endswith(". Not changed: it stays "
                                                                  + ("440." if field == "fl-freq" else "2.")))
        self.typed("#fl-freq", "440")
        self.typed("#fl-sec", self.seconds_with_comma)
        self.assertEqual(self.note_of("#fl-sec"), "")
        self.press("#fl-synth")
        text = self.wait_text("fl-synth-msg", lambda t: t.startswith(("Saved ", "Failed")), "the tone", timeout=180)
        self.assertTrue(text.startswith("Saved "), text)
        self.assertAlmostEqual(probe(self.world.output_file(text[len("Saved "):]))["duration"], 2.5, delta=0.05)

    def test_4_renders_per_press_and_cut_points_say_what_they_refuse(self):
        open_generate(self.app)
        if not shown(self.app, "batch-n"):  # the panel starts folded
            self.app.execute("document.querySelector('.p-batch .panel-title').scrollIntoView({block: 'center'});")
            click(self.app, ".p-batch .panel-title")
        self.typed("#batch-n", "1,5")
        self.assertEqual(self.note_of("#batch-n"), "“1,5” is not a whole number. Not changed: it stays 1.")
        click(self.app, "#generate")
        wait_until(lambda: "Renders per press: “1,5” is not a whole number." in self.app.execute(
            "return document.body.innerText;"), what="the press refused")
        self.typed("#batch-n", "2")
        self.assertEqual(self.note_of("#batch-n"), "")
        self.show("cut")
        self.typed("#ct-start", "1.5.0")
        self.assertEqual(self.note_of("#ct-start"), "“1.5.0” is not a number. Not changed: it stays 0.")
        self.typed("#ct-start", "-1")
        self.assertEqual(self.note_of("#ct-start"), "Use a number of at least 0. Not changed: it stays 0.")


class TypedNumbersGerman(TypedNumbers):
    lang = "de_DE.UTF-8"
    world_class = locale_world(lang)
    decimal = ","
    fusion_table = [
        ("generate", "seed", "Seed (-1 random)", "12.345.678", 12345678, ""),
        ("generate", "seed", "Seed (-1 random)", "1.234", 1234, ""),
        ("generate", "seed", "Seed (-1 random)", "1,234", 1234, NOT_WHOLE),
        ("generate", "seed", "Seed (-1 random)", "1.5.0", 1234, NOT_A_NUMBER),
        ("generate", "seed", "Seed (-1 random)", "-2", 1234, "Use a whole number from -1 to 2147483647."),
        ("generate", "frames", "Frames (video)", "1.5.0", 49, NOT_A_NUMBER),
        ("generate", "frames", "Frames (video)", "300", 49, "Use a whole number from 9 to 241."),
        ("generate", "frames", "Frames (video)", "97,5", 49, NOT_WHOLE),
        ("blur", "amount", "Radius (px)", "2,5", 2.5, ""),
        ("blur", "amount", "Radius (px)", "0", 2.5, "Use a number from 0,1 to 100."),
        ("blur", "amount", "Radius (px)", "1.5.0", 2.5, NOT_A_NUMBER),
        ("blur", "amount", "Radius (px)", "1.250", 2.5, "could be 1250 or 1,250."),
        ("blur", "amount", "Radius (px)", "0.5", 0.5, ""),
        ("blur", "amount", "Radius (px)", "", 0.5, "Type a number."),
    ]
    press_table = [
        ("fl-sec", "2.5.1", "Seconds: “2.5.1” is not a number."),
        ("fl-sec", "0,05", "Seconds: Use a number from 0,1 to 60."),
        ("fl-freq", "1.234", "Pitch: “1.234” could be 1234 or 1,234."),
    ]
    seconds_with_comma = "2,5"


class TypedNumbersFrench(TypedNumbers):
    lang = "fr_FR.UTF-8"
    world_class = locale_world(lang)
    decimal = ","
    fusion_table = [
        ("generate", "seed", "Seed (-1 random)", f"1{NNBSP}234", 1234, ""),
        ("generate", "seed", "Seed (-1 random)", "12 345 678", 12345678, ""),
        ("generate", "seed", "Seed (-1 random)", "12.345.678", 12345678, NOT_A_NUMBER),
        ("generate", "seed", "Seed (-1 random)", "1 23", 12345678, NOT_A_NUMBER),
        ("generate", "frames", "Frames (video)", "1.234", 49, NOT_WHOLE),
        ("blur", "amount", "Radius (px)", "2,5", 2.5, ""),
        ("blur", "amount", "Radius (px)", "2.5.1", 2.5, NOT_A_NUMBER),
        ("blur", "amount", "Radius (px)", "0,05", 2.5, "Use a number from 0,1 to 100."),
        ("blur", "amount", "Radius (px)", "1.25", 1.25, ""),
    ]
    press_table = [
        ("fl-sec", "2.5.1", "Seconds: “2.5.1” is not a number."),
        ("fl-freq", f"20{NNBSP}001", "Pitch: Use a number from 20 to 20000."),
    ]
    seconds_with_comma = "2,5"


del TypedNumbers  # its tests run through the locales above
