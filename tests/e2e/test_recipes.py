"""Recipes, looks, projects and recent renders through the program: a render leaves its recipe beside it
and shows in the recent strip; the lightbox reads the recipe back and Recreate puts it on the Generate
page; compare and "4 variations" act on the last render; a saved look survives a restart; a project
name files a ComfyUI render under projects/ and the Library filter finds it."""

import glob
import json
import os
import shutil

from bundled_engine import StudioOnBundledEngine
from frame_support import click, text_of, wait_for_studio
from generate_support import choose, drop_file, open_generate
from keyboard_support import ESCAPE, press
from library_support import card_css, open_card, snapshot
from shared_fixtures import needs_fixtures
from test_comfy_generate import DaylightProgram
from test_generate_jobs import WATCH_STRIP, queue_rows, type_keys
from webdriver import wait_until

RECIPE_KEYS = ["app", "created", "provider", "cloudModel", "cloudDuration", "preset", "prompt", "negatives",
               "format", "length", "film", "seed", "values", "source", "project", "elapsed"]

RECENT_TILES = ("return [...document.querySelectorAll('#recent .recent-tile')].map(t => ({"
                "label: t.getAttribute('aria-label'), current: t.classList.contains('current'),"
                "shown: (i => !!i && !i.hidden && i.complete && i.naturalWidth > 0)(t.querySelector('img'))}));")


def alert(app, text=None):
    """Answers the page's prompt() or confirm() dialog: types `text` when given, then accepts."""
    wait_until(lambda: _alert_open(app), what="the dialog")
    if text is not None:
        app._call("POST", "/alert/text", {"text": text})  # noqa: SLF001 - the harness has no dialogs yet
    app._call("POST", "/alert/accept", {})  # noqa: SLF001


def _alert_open(app):
    try:
        app._call("GET", "/alert/text")  # noqa: SLF001
        return True
    except Exception:  # noqa: BLE001 - "no such alert" until the dialog is up
        return False


def jobs_done(app, count):
    wait_until(lambda: [r["status"] for r in queue_rows(app)].count("done") == count and text_of(app, "queue-n") == "0",
               timeout=240, what=f"{count} jobs done")


class RecipesOnBundledEngine(StudioOnBundledEngine):
    def pngs(self):
        return sorted(glob.glob(os.path.join(self.world.engine_output, "*.png")), key=os.path.getmtime)

    def recipe_of(self, png):
        with open(png + ".zorv.json", encoding="utf-8") as f:
            return f.read()

    def render(self, prompt):
        type_keys(self.app, "#prompt", prompt)
        self.press("#generate")

    def test_1_a_render_leaves_its_recipe_and_shows_first_in_the_recent_strip(self):
        self.assertEqual(self.app.execute(RECENT_TILES), [])
        self.assertEqual(text_of(self.app, "recent"), "Renders appear here.")
        self.render("a lighthouse at dusk")
        jobs_done(self.app, 1)
        png = self.pngs()[-1]
        name = os.path.basename(png)
        text = self.recipe_of(png)
        recipe = json.loads(text)
        self.assertEqual(list(recipe), RECIPE_KEYS)
        self.assertTrue(text.startswith('{\n  "app": "Tolvane 2.0.0-alpha.3",\n'), text[:60])
        self.assertEqual({k: recipe[k] for k in ("provider", "prompt", "format", "length", "seed", "source", "project")},
                         {"provider": "native", "prompt": "a lighthouse at dusk", "format": "Default", "length": "Default",
                          "seed": None, "source": None, "project": ""})
        self.assertEqual(recipe["preset"], {"id": "native:Text to Image", "label": "Text to Image",
                                            "file": "native:Text to Image"})
        self.assertRegex(recipe["created"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")

        wait_until(lambda: (self.app.execute(RECENT_TILES) or [{}])[0].get("shown"), what="the recent tile's picture")
        self.assertEqual(self.app.execute(RECENT_TILES), [{"label": f"Show {name}", "current": True, "shown": True}])
        self.assertFalse(self.app.execute("return document.getElementById('btn-vars').disabled;"))
        self.assertTrue(self.app.execute("return document.getElementById('btn-compare').disabled;"))
        self.app.execute("document.getElementById('recent').scrollIntoView({block: 'center'});")
        snapshot(self.app, "RecipesOnBundledEngine.recent_strip")

    def test_2_an_image_render_compares_with_its_source_and_gets_four_variations(self):
        click(self.app, '#mode-bar [data-kind="Image to Image"]')
        drop_file(self.app, "#drop", "harbour.png", "image/png")
        wait_until(lambda: self.app.execute("return !document.getElementById('src-img').hidden;"), what="the source")
        done = [r["status"] for r in queue_rows(self.app)].count("done")
        self.render("the harbour at night")
        jobs_done(self.app, done + 1)
        self.assertEqual(json.loads(self.recipe_of(self.pngs()[-1]))["source"], "harbour.png")

        self.press("#btn-compare")
        self.assertTrue(self.app.execute("return ['cmp-img', 'cmp-line', 'cmp-range'].every(id => "
                                         "!document.getElementById(id).hidden);"))
        self.app.execute("const r = document.getElementById('cmp-range'); r.value = '30';"
                         "r.dispatchEvent(new Event('input', {bubbles: true}));")
        self.assertEqual(self.app.execute("const i = document.getElementById('cmp-img');"
                                          "return [i.style.clipPath, document.getElementById('cmp-line').style.left];"),
                         ["inset(0px 70% 0px 0px)", "30%"])
        snapshot(self.app, "RecipesOnBundledEngine.compare")
        self.press("#btn-compare")
        self.assertTrue(self.app.execute("return document.getElementById('cmp-img').hidden;"))

        self.app.execute(WATCH_STRIP)
        rows = len(queue_rows(self.app))
        # A double click queues the four once.
        self.app.execute("document.getElementById('btn-vars').scrollIntoView({block: 'center'});")
        self.app._call("POST", f"/element/{self.app.find('#btn-vars')}/click", {})  # noqa: SLF001
        self.app._call("POST", f"/element/{self.app.find('#btn-vars')}/click", {})  # noqa: SLF001
        wait_until(lambda: len(queue_rows(self.app)) == rows + 4, what="four jobs queued")
        self.assertIn("4 variations queued", self.app.execute("return window.__strip;"))
        jobs_done(self.app, done + 5)
        recipes = [json.loads(self.recipe_of(p)) for p in self.pngs()[-4:]]
        self.assertEqual({(r["prompt"], r["source"], r["preset"]["id"]) for r in recipes},
                         {("the harbour at night", "harbour.png", "native:Image to Image")})

    def test_3_the_lightbox_shows_the_recipe_and_recreate_puts_it_back_on_generate(self):
        click(self.app, '#mode-bar [data-kind="Text to Image"]')
        name = os.path.basename(self.pngs()[0])
        type_keys(self.app, "#prompt", "something else entirely")
        self.show("library")
        open_card(self.app, name)
        wait_until(lambda: not self.app.execute("return document.getElementById('lb-recipe').hidden;"),
                   what="the recipe line")
        line = text_of(self.app, "lb-recipe")
        self.assertTrue(line.startswith("Text to Image · seed ? · Default · Default"), line)
        self.assertTrue(line.endswith("a lighthouse at dusk"), line)
        self.assertEqual(self.app.execute("return document.querySelector('#lb-recipe strong').textContent;"),
                         "Text to Image")
        snapshot(self.app, "RecipesOnBundledEngine.lightbox_recipe")

        click(self.app, "#lb-recreate")
        wait_until(lambda: self.app.execute("return document.getElementById('lightbox').hidden;"), what="the close")
        wait_until(lambda: self.app.execute("return document.getElementById('prompt').value;") == "a lighthouse at dusk",
                   what="the prompt back")
        self.assertTrue(self.app.execute("return document.querySelector('#nav a[data-page=\"generate\"]')"
                                         ".classList.contains('on');"))
        self.assertEqual(self.app.execute("return document.getElementById('generation-source').value;"), "native")
        self.assertEqual(text_of(self.app, "page-title"), "Text to Image")

    def test_3b_a_recipe_whose_prompt_is_a_megabyte_is_refused_in_a_sentence(self):
        source = self.pngs()[0]
        copy = os.path.join(self.world.engine_output, "huge_prompt.png")
        shutil.copyfile(source, copy)
        recipe = json.loads(self.recipe_of(source))
        recipe["prompt"] = "a lighthouse " * 80_000
        with open(copy + ".zorv.json", "w", encoding="utf-8") as f:
            json.dump(recipe, f)
        self.addCleanup(os.remove, copy + ".zorv.json")
        self.addCleanup(os.remove, copy)
        open_generate(self.app)
        click(self.app, '#mode-bar [data-kind="Text to Image"]')
        type_keys(self.app, "#prompt", "kept as typed")
        self.show("library")
        wait_until(lambda: self.app.execute("return !!document.querySelector(arguments[0]);", card_css("huge_prompt.png")),
                   timeout=20, what="the copy in the Library")
        open_card(self.app, "huge_prompt.png")
        wait_until(lambda: not self.app.execute("return document.getElementById('lb-recipe').hidden;"),
                   what="the recipe line")
        click(self.app, "#lb-recreate")
        wait_until(lambda: text_of(self.app, "lb-name") == (
            "This recipe's prompt is 1,040,000 characters long, more than the 20,000 the prompt field takes, "
            "so it cannot be recreated."), what="the refusal")
        self.assertEqual(self.app.execute("return document.getElementById('prompt').value;"), "kept as typed")
        self.assertEqual(self.app.execute("return document.getElementById('prompt').maxLength;"), 20000)
        press(self.app, ESCAPE)

    def test_4_a_saved_look_applies_and_survives_a_restart(self):
        open_generate(self.app)
        click(self.app, '#mode-bar [data-kind="Text to Image"]')
        type_keys(self.app, "#prompt", "misty forest, long lens")
        choose(self.app, "format", "1:1")
        self.press("#look-save")
        alert(self.app, "Forest")
        wait_until(lambda: self.app.execute("return document.getElementById('looks').value;") == "Forest",
                   what="the look chosen")
        snapshot(self.app, "RecipesOnBundledEngine.look_saved")

        type(self).stop_program()
        type(self).start_program()
        open_generate(self.app)
        self.assertEqual(self.app.execute("return [...document.getElementById('looks').options].map(o => o.text);"),
                         ["Choose a saved look", "Forest"])
        type_keys(self.app, "#prompt", "a desert road")
        choose(self.app, "format", "16:9")
        choose(self.app, "looks", "Forest")
        wait_until(lambda: self.app.execute("return document.getElementById('prompt').value;")
                   == "misty forest, long lens", what="the look's prompt")
        self.assertEqual(self.app.execute("return document.getElementById('format').value;"), "1:1")


@needs_fixtures
class ProjectsOnComfyStandin(DaylightProgram):
    def test_a_project_name_files_the_render_under_projects_and_the_library_filter_finds_it(self):
        wait_for_studio(self.app, timeout=60)
        type_keys(self.app, "#prompt", "a wedding by the sea")
        self.app.execute("document.querySelector('.p-batch .panel-title').scrollIntoView({block: 'center'});")
        click(self.app, ".p-batch .panel-title")  # the panel starts folded
        type_keys(self.app, "#project", " Big Day ")
        self.assertEqual(self.app.execute("return localStorage.getItem('zorv.tol.project');"), "Big Day")
        snapshot(self.app, "ProjectsOnComfyStandin.project_field")
        self.app.execute("document.getElementById('generate').scrollIntoView({block: 'center'});")
        click(self.app, "#generate")
        wait_until(lambda: [r["status"] for r in queue_rows(self.app)] == ["done"], timeout=60, what="the job")
        name = text_of(self.app, "result-tag").removeprefix("Result · ")
        path = os.path.join(self.world.engine_output, "projects", "Big_Day", name)
        self.assertTrue(os.path.isfile(path), path)
        with open(path + ".zorv.json", encoding="utf-8") as f:
            recipe = json.load(f)
        self.assertEqual((recipe["provider"], recipe["project"]), ("local", "Big Day"))
        self.assertIsInstance(recipe["seed"], int)
        self.assertEqual(self.app.execute("return [...document.querySelectorAll('#project-list option')].map(o => o.value);"),
                         ["Big_Day"])

        shutil.copy(path, os.path.join(self.world.engine_output, "elsewhere.png"))
        click(self.app, '#nav a[data-page="library"]')
        wait_until(lambda: self.app.execute("return document.querySelectorAll('#grid .lib-card').length;") == 2,
                   what="both renders in the Library")
        options = self.app.execute("return [...document.querySelectorAll('#lib-project option')].map(o => [o.value, o.text]);")
        self.assertEqual(options, [["", "All projects"], ["Big_Day", "Big Day"]])
        choose(self.app, "lib-project", "Big_Day")
        wait_until(lambda: self.app.execute("return document.querySelectorAll('#grid .lib-card').length;") == 1,
                   what="the filter")
        self.assertEqual(text_of(self.app, "lib-count"), "1 renders")
        self.app.find(card_css(name))
        snapshot(self.app, "ProjectsOnComfyStandin.library_filter")
