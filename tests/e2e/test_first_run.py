"""First run on a fresh data folder: the setup wizard installs the engine runtime from the service's
manifest, ffmpeg and the ticked model, and start-up goes on to the studio. The service and the
download hosts answer over TLS, some of them first with a failure, the runtime pack slowly; a model
host refuses, redirects in a loop, stalls and trickles; and a data folder on a small disk meets a
full disk while the runtime unpacks and before a model download that cannot fit."""

import hashlib
import io
import json
import os
import random
import re
import tarfile

from frame_support import click, settle, text_of, wait_for_studio
from harness import ARTIFACTS, ProgramTestCase, World
from keyboard_support import type_text
from service_standins import ROUTED_PROGRAM, RoutedWorld, StandIn, routing_env
from small_disk import fill_until_free, with_small_data_disk
from webdriver import Driver, Session, WebDriverError, wait_until

PACK_URL = "https://downloads.test/runtime/runtime-linux.tar.gz"
FFMPEG_PATH = "/BtbN/FFmpeg-Builds/releases/download/latest/ffmpeg-master-latest-linux64-gpl.tar.xz"
DIGESTS_PATH = "/BtbN/FFmpeg-Builds/releases/download/latest/checksums.sha256"
MODEL_PATH = "/Comfy-Org/Flux-2-Klein-4B/resolve/main/split_files/diffusion_models/flux-2-klein-4b.safetensors"
HOSTS = ["service.test", "downloads.test", "github.com", "huggingface.co"]
SERVICE = "service.test"
STALL_SECONDS = 3  # the program's 30 s, shortened through its test setting
MODEL = "FLUX.2 klein 4B (image)"
MODEL_FILE = "flux-2-klein-4b.safetensors"


def archive(entries, mode):
    """A tar archive of (name, text, file mode) entries."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode=mode) as tar:
        for name, text, file_mode in entries:
            data = text.encode()
            info = tarfile.TarInfo(name)
            info.size, info.mode = len(data), file_mode
            tar.addfile(info, io.BytesIO(data))
    return out.getvalue()


def pack_holding(files):
    """A runtime pack with its python and the given (name, text) files, and a manifest naming it."""
    pack = archive([("bin/python3", "#!/bin/sh\necho runtime\n", 0o755)] + [(n, t, 0o644) for n, t in files], "w:gz")
    return pack, {"version": "2.0.1", "runtime_linux": {"url": PACK_URL, "sha256": hashlib.sha256(pack).hexdigest()}}


def ffmpeg_build():
    build = "ffmpeg-master-latest-linux64-gpl"
    return archive([(f"{build}/bin/ffmpeg", "#!/bin/sh\n", 0o755), (f"{build}/bin/ffprobe", "#!/bin/sh\n", 0o755)],
                   "w:xz")


def route_ffmpeg(hosts, ffmpeg, *answers):
    hosts.route("github.com" + FFMPEG_PATH, *answers)
    hosts.route("github.com" + DIGESTS_PATH,
                {"body": f"{hashlib.sha256(ffmpeg).hexdigest()}  {os.path.basename(FFMPEG_PATH)}\n"})


class FreshWorld(RoutedWorld, World):
    """No engine anywhere: no product backend and an empty data folder."""

    def __init__(self):
        super().__init__()
        for marker in ("zorv-backend.json", "runtime.ready"):
            os.remove(os.path.join(self.backend, marker))

    def env(self):
        return {**super().env(), "ZORV_TEST_DOWNLOAD_STALL_SECONDS": str(STALL_SECONDS)}


SmallDiskWorld = with_small_data_disk(FreshWorld)


def bar_width(app):
    return app.execute("return document.getElementById('su-bar').style.width;")


def press(app, css):
    """A user's click; a disabled button may refuse it, which is what a second press meets."""
    try:
        click(app, css)
    except WebDriverError:
        pass


def reload_with_setting(app, key, value):
    """Stores a setting and loads the page again, as the next start of the interface would."""
    app.execute("localStorage.setItem(arguments[0], arguments[1]); window.__old = true; location.reload();", key, value)
    wait_until(lambda: app.execute("return !window.__old && document.readyState === 'complete' && !!window.__zorvShell"),
               timeout=20, what="the page to load again")


class WizardTestCase(ProgramTestCase):
    """The program on a world without an engine, its hosts the stand-in `hosts`, the wizard shown."""

    world_class = FreshWorld

    @classmethod
    def prepare_world(cls, world):
        cls.hosts = StandIn(names=HOSTS, port=443)
        world.routing = routing_env(world.root, HOSTS, cls.hosts.ca_file)

    @classmethod
    def start_program(cls):
        os.makedirs(ARTIFACTS, exist_ok=True)
        cls.driver = Driver(cls.world.env(), os.path.join(ARTIFACTS, f"{cls.__name__}.driver.log"))
        cls.app = Session(cls.driver, ROUTED_PROGRAM)
        wait_until(lambda: cls.app.execute("return document.readyState === 'complete' && !!window.__zorvShell"),
                   timeout=20, what="the page to load")
        reload_with_setting(cls.app, "zorv.domain", f"https://{SERVICE}/")

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.hosts.close()

    def requests_for(self, server, path):
        return [r for r in server.requests() if r["path"] == path]

    def message(self):
        return text_of(self.app, "su-msg")

    def wait_for_message(self, expected, what, timeout=30):
        wait_until(lambda: self.message() == expected, timeout=timeout, what=what)


class FirstRunSetup(WizardTestCase):
    @classmethod
    def prepare_world(cls, world):
        super().prepare_world(world)
        # Noise that does not compress, so the pack takes about three seconds at this pace.
        rng = random.Random(7)
        noise = "".join(rng.choice("0123456789abcdef") for _ in range(400_000))
        pack, manifest = pack_holding([("lib/noise", noise)])
        cls.hosts.route("downloads.test/runtime/runtime-linux.tar.gz",
                        {"body_file": cls.hosts.body_file("pack", pack), "chunk": 16384, "delay_ms": 250})
        cls.hosts.route(f"{SERVICE}/api/update/latest.json",
                        {"status": 500, "body": "<html><body>Internal Server Error</body></html>"},
                        {"body": json.dumps(manifest)})
        ffmpeg = ffmpeg_build()
        ffmpeg_file = cls.hosts.body_file("ffmpeg", ffmpeg)
        route_ffmpeg(cls.hosts, ffmpeg, {"body_file": ffmpeg_file, "drop_after": len(ffmpeg) // 2},
                     {"body_file": ffmpeg_file})
        body = "w" * 50_000
        cls.hosts.route("huggingface.co" + MODEL_PATH, {"status": 401, "body": "Invalid credentials"},
                        {"body": "not the published weights"},
                        {"status": 302, "location": "https://huggingface.co/loop"},
                        {"body": body, "stall_after": 1000},
                        {"body": body, "chunk": 2, "delay_ms": 1000})  # two bytes a second
        cls.hosts.route("huggingface.co/loop", {"status": 302, "location": "https://huggingface.co/loop"})

    def test_1_a_fresh_data_folder_opens_the_wizard_and_a_bad_model_leaves_no_file(self):
        wait_until(lambda: text_of(self.app, "su-state"), what="the setup state line")
        self.assertEqual(text_of(self.app, "su-state"), f"Engine not installed. Files go to {self.world.data}")
        self.assertFalse(self.app.execute("return document.getElementById('root-pick').hidden;"))
        self.assertEqual(text_of(self.app, "splash-status"), "Engine folder not found")
        self.assertIn("FLUX.2 klein 4B (image) · 7.8 GB · Apache-2.0", text_of(self.app, "su-models"))
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "FirstRunSetup.wizard.png"))

        # The first ffmpeg download breaks off: the message says so, and the bar is empty again.
        click(self.app, "#su-dl")
        self.wait_for_message("ffmpeg: The download of ffmpeg was cut off before its end. Press again to retry.",
                              "the interrupted download")
        self.assertEqual(bar_width(self.app), "0%")
        self.assertFalse(os.path.exists(os.path.join(self.world.data, "ffmpeg", "ffmpeg")))

        # The row is not marked gated, yet the host refuses it: the token typed goes with it and, refused, is said so.
        type_text(self.app, "#su-tok", " hf_typed ")
        click(self.app, "#su-dl")
        refused = ("FLUX.2 klein 4B (image): HTTP 401: the Hugging Face token was refused; "
                   "check it, and that the model's licence was accepted.")
        wait_until(lambda: text_of(self.app, "su-msg") == refused, timeout=30, what="the refused token")
        self.assertTrue(os.path.isfile(os.path.join(self.world.data, "ffmpeg", "ffmpeg")))
        self.assertEqual(self.requests_for(self.hosts, MODEL_PATH)[0]["headers"].get("authorization"),
                         "Bearer hf_typed")

        click(self.app, "#su-dl")
        expected = ("FLUX.2 klein 4B (image): Checksum mismatch for flux-2-klein-4b.safetensors; "
                    "the download was discarded.")
        wait_until(lambda: text_of(self.app, "su-msg") == expected, timeout=30, what="the checksum message")
        models = os.path.join(self.world.data, "models", "diffusion_models")
        self.assertEqual(os.listdir(models) if os.path.isdir(models) else [], [])
        self.assertFalse(self.app.execute("return document.getElementById('su-dl').disabled;"))
        self.assertEqual(self.requests_for(self.hosts, MODEL_PATH)[1]["headers"].get("authorization"),
                         "Bearer hf_typed")

    def test_1b_a_looping_stalled_or_trickling_model_download_ends_in_words(self):
        click(self.app, "#su-dl")
        self.wait_for_message(f"{MODEL}: Connection failed for {MODEL_FILE}: the server redirects too many times.",
                              "the redirect loop")

        stalled = (f"{MODEL}: The download of {MODEL_FILE} stalled: almost no data arrived for {STALL_SECONDS} s. "
                   "Press again to retry.")
        click(self.app, "#su-dl")
        self.wait_for_message(stalled, "the stalled download")
        self.assertEqual(bar_width(self.app), "0%")

        # The trickle moves the bar by time, in sizes a user reads, until its floor ends it as a stall.
        click(self.app, "#su-dl")
        wait_until(lambda: re.fullmatch(rf"Downloading {MODEL_FILE}: [1-9]\d* bytes of 50 KB", self.message()),
                   timeout=30, what="the trickle's progress")
        self.wait_for_message(stalled, "the trickle ended as a stall")
        models = os.path.join(self.world.data, "models", "diffusion_models")
        self.assertFalse(os.path.exists(os.path.join(models, MODEL_FILE)))

    def test_2_download_engine_installs_the_runtime_once_and_start_up_goes_on(self):
        # The service fails first with an error page: the message says the service failed.
        click(self.app, "#su-rt")
        wait_until(lambda: text_of(self.app, "su-msg") == "The update service failed (HTTP 500); try again later.",
                   timeout=30, what="the service failure")
        self.assertEqual(bar_width(self.app), "0%")

        click(self.app, "#su-rt")
        self.assertTrue(self.app.execute("return document.getElementById('su-rt').disabled;"))
        press(self.app, "#su-rt")
        press(self.app, "#su-dl")
        # The slow pack moves the bar while it comes, not only when it is whole.
        wait_until(lambda: text_of(self.app, "su-msg").startswith("Downloading Python runtime")
                   and 0 < float(bar_width(self.app).rstrip("%")) < 100, timeout=30, what="the bar part filled")
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "FirstRunSetup.downloading.png"))
        wait_for_studio(self.app, timeout=60)
        self.assertEqual(len(self.requests_for(self.hosts, "/api/update/latest.json")), 2)
        self.assertEqual(len(self.requests_for(self.hosts, "/runtime/runtime-linux.tar.gz")), 1)
        self.assertEqual(len(self.requests_for(self.hosts, FFMPEG_PATH)), 2)  # both of the first test's presses
        with open(os.path.join(self.world.data, "runtime.ready")) as f:
            self.assertEqual(f.read(), "2.0.1")
        self.assertTrue(os.access(os.path.join(self.world.data, "runtime", "bin", "python3"), os.X_OK))
        self.assertTrue(self.app.execute("return document.getElementById('root-pick').hidden;"))
        self.assertEqual(text_of(self.app, "engine-state"), "Idle")  # its engine starts with the first job


class FirstRunOnASmallDisk(WizardTestCase):
    """The data folder's disk fills up: while the runtime unpacks, and before a model that cannot fit."""

    world_class = SmallDiskWorld
    LIBRARY = "libpython-2.0.1 " * 786_432  # 12 MiB that compress to a few kilobytes

    @classmethod
    def prepare_world(cls, world):
        super().prepare_world(world)
        pack, manifest = pack_holding([("lib/libpython.so", cls.LIBRARY)])
        cls.hosts.route("downloads.test/runtime/runtime-linux.tar.gz", {"body_file": cls.hosts.body_file("pack", pack)})
        cls.hosts.route(f"{SERVICE}/api/update/latest.json", {"body": json.dumps(manifest)})
        ffmpeg = ffmpeg_build()
        route_ffmpeg(cls.hosts, ffmpeg, {"body_file": cls.hosts.body_file("ffmpeg", ffmpeg)})
        cls.hosts.route("huggingface.co" + MODEL_PATH, {"body_file": cls.hosts.body_file("model", b"m" * 16_000_000)})

    def test_1_a_runtime_that_does_not_fit_leaves_nothing_and_names_the_disk(self):
        wait_until(lambda: text_of(self.app, "su-state"), what="the setup state line")
        type(self).filler = fill_until_free(self.world.data, 6 * 1024 * 1024)
        click(self.app, "#su-rt")
        self.wait_for_message(f"The disk is full: the Python runtime does not fit in {self.world.data}.",
                              "the full disk")
        for left in ("runtime", "runtime.ready", "runtime.tmp", os.path.join("downloads", "runtime.archive")):
            self.assertFalse(os.path.exists(os.path.join(self.world.data, left)), left)
        self.assertFalse(self.app.execute("return document.getElementById('su-rt').disabled;"))

    def test_2_a_model_larger_than_the_free_room_is_refused_before_it_comes(self):
        click(self.app, "#su-dl")
        folder = os.path.join(self.world.data, "models", "diffusion_models")
        wanted = rf"{re.escape(MODEL)}: {MODEL_FILE} needs 16\.0 MB; [1-6]\.\d MB is free in {re.escape(folder)}\."
        wait_until(lambda: re.fullmatch(wanted, self.message()), timeout=30, what="the refusal up front")
        self.assertTrue(os.path.isfile(os.path.join(self.world.data, "ffmpeg", "ffmpeg")))
        self.assertEqual(os.listdir(folder), [])
        self.assertEqual(len(self.requests_for(self.hosts, MODEL_PATH)), 1)

    def test_3_with_room_again_the_runtime_installed_is_the_one_verified(self):
        os.remove(self.filler)
        click(self.app, "#su-rt")
        wait_for_studio(self.app, timeout=60)
        with open(os.path.join(self.world.data, "runtime", "lib", "libpython.so")) as f:
            self.assertEqual(f.read(), self.LIBRARY)
        with open(os.path.join(self.world.data, "runtime.ready")) as f:
            self.assertEqual(f.read(), "2.0.1")
        self.assertFalse(os.path.exists(os.path.join(self.world.data, "runtime.tmp")))
