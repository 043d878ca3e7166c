"""A world whose program starts the repository's bundled stand-in engine on the default engine mode."""

import json
import os
import subprocess

from frame_support import click, settle, text_of, wait_for_studio
from harness import ROOT, ProgramTestCase, World
from webdriver import wait_until

OPTIONS = "return [...document.getElementById(arguments[0]).options].map(o => [o.textContent, o.value]);"


class BundledEngineWorld(World):
    def env(self):
        env = super().env()
        env.update(ZORV_ENGINE_SCRIPT=os.path.join(ROOT, "engine", "server.py"), ZORV_PYTHON="/usr/bin/python3")
        return env

    def output_file(self, name):
        return os.path.join(self.engine_output, name)


class StudioOnBundledEngine(ProgramTestCase):
    """The studio opened on the default engine; the engine itself starts with the first job."""

    world_class = BundledEngineWorld

    @classmethod
    def start_program(cls):
        super().start_program()
        wait_for_studio(cls.app)
        cls.listen_for_outputs()

    @classmethod
    def listen_for_outputs(cls):
        """Keeps every announced output, as the editor's media pool hears it."""
        cls.app.execute("window.__outputs = [];"
                        "window.addEventListener('zorv:output', e => window.__outputs.push(e.detail.path));")

    def tearDown(self):
        settle(self.app)
        super().tearDown()

    def show(self, page):
        click(self.app, f'#nav a[data-page="{page}"]')
        wait_until(lambda: self.app.execute(f"return document.getElementById('{page}').classList.contains('on');"),
                   what=f"the {page} page")

    def announced(self):
        return self.app.execute("return window.__outputs;")

    def wait_in_pool(self, path):
        """The editor's media pool lists the file; the page shown before comes back."""
        back = self.app.execute("return document.querySelector('.page.on').dataset.page;")
        self.show("editor")
        wait_until(lambda: path in self.app.execute(
            "return [...document.querySelectorAll('#ed-pool .ed-asset')].map(a => a.title);"),
            timeout=30, what=f"{path} in the media pool")
        self.show(back)

    def listed(self, select_id):
        """The [text, value] options of a list that its page fills when shown, once filled. The listing
        waits its turn behind the start-up's thumbnails, which take a while on a loaded machine."""
        return wait_until(lambda: self.app.execute(OPTIONS, select_id) or None, timeout=60,
                          what=f"the {select_id} list")

    def wait_text(self, element_id, predicate, what, timeout=120):
        return wait_until(lambda: (lambda t: t if t is not None and predicate(t) else None)(text_of(self.app, element_id)),
                          timeout=timeout, what=what)

    def press(self, css):
        """Scrolls the control to the middle of its page first: the page bar covers the bottom edge."""
        self.app.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'center'});", css)
        click(self.app, css)

    def choose(self, select_id, value):
        self.app.execute("const s = document.getElementById(arguments[0]); s.value = arguments[1];"
                         "s.dispatchEvent(new Event('change', {bubbles: true}));", select_id, value)

    def type_into(self, element_id, text):
        element = self.app.find(f"#{element_id}")
        self.app._call("POST", f"/element/{element}/clear", {})  # noqa: SLF001
        self.app._call("POST", f"/element/{element}/value", {"text": text})  # noqa: SLF001

    def centre(self, css):
        return self.app.execute("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                                "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];", css)

    def drag(self, from_css, to_css):
        """A real pointer drag from the centre of one element to the centre of another."""
        (x1, y1), (x2, y2) = self.centre(from_css), self.centre(to_css)
        self.app._call("POST", "/actions", {"actions": [{  # noqa: SLF001
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
                {"type": "pointerMove", "origin": "viewport", "x": x1, "y": y1},
                {"type": "pointerDown", "button": 0},
                {"type": "pointerMove", "origin": "viewport", "x": (x1 + x2) // 2, "y": (y1 + y2) // 2, "duration": 100},
                {"type": "pointerMove", "origin": "viewport", "x": x2, "y": y2, "duration": 100},
                {"type": "pointerUp", "button": 0},
            ]}]})
        self.app._call("DELETE", "/actions")  # noqa: SLF001


def probe(path):
    """ffprobe's view of a file: the first video stream's codec, size and frame rate, and the duration."""
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                          "stream=codec_type,codec_name,width,height,r_frame_rate:format=duration",
                          "-of", "json", path], check=True, capture_output=True, text=True).stdout
    info = json.loads(out)
    video = next((s for s in info["streams"] if s["codec_type"] == "video"), {})
    audio = next((s for s in info["streams"] if s["codec_type"] == "audio"), {})
    return {"codec": video.get("codec_name") or audio.get("codec_name"), "width": video.get("width"),
            "height": video.get("height"), "fps": rate(video.get("r_frame_rate", "0/1")),
            "duration": float(info["format"]["duration"])}


def rate(fraction):
    num, den = (int(x) for x in fraction.split("/"))
    return round(num / den, 2) if den else 0
