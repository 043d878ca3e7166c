"""Local files through the media server: only inside the asset scope, with the run's token; and writes into the
output folder land inside it even while a folder on the way is swapped for a link."""

import os
import resource
import shutil
import socket
import subprocess
import sys
import unittest
import urllib.error
import urllib.request

from harness import ProgramTestCase, make_png, make_video
from webdriver import wait_until

LOAD_IMAGE = """
const img = new Image();
img.onload = () => done({loaded: img.naturalWidth + 'x' + img.naturalHeight});
img.onerror = () => done({failed: true});
img.style.cssText = 'position: fixed; left: 20px; top: 20px';
img.src = arguments[0];
document.body.appendChild(img);
"""


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def fetch(url, method="GET", headers=None):
    req = urllib.request.Request(url, method=method, headers=headers or {})
    try:
        with urllib.request.urlopen(req, timeout=10) as r:
            return r.status, dict(r.headers), r.read()
    except urllib.error.HTTPError as e:
        return e.code, dict(e.headers), e.read()


# Renames a regular file and a link out of the scope in turn under one name, until told to stop.
SWAP_LOOP = """
import os, sys
folder, outside, stop = sys.argv[1:]
race, spare = os.path.join(folder, "race.png"), os.path.join(folder, ".race-spare")
with open(race, "rb") as f:
    inside = f.read()
while not os.path.exists(stop):
    os.symlink(outside, spare)
    os.replace(spare, race)
    with open(spare, "wb") as f:
        f.write(inside)
    os.replace(spare, race)
"""

# Exchanges a folder and a link to a folder outside the scope, atomically, until told to stop; leaves
# the folder in its place.
EXCHANGE_LOOP = """
import ctypes, os, sys
entry, outside, stop = sys.argv[1:]
link = os.path.join(os.path.dirname(entry), ".swap-link")
os.symlink(outside, link)
libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD, RENAME_EXCHANGE = -100, 2
def exchange():
    return libc.renameat2(AT_FDCWD, entry.encode(), AT_FDCWD, link.encode(), RENAME_EXCHANGE) == 0
swapped = False
while not os.path.exists(stop):
    swapped ^= exchange()
if swapped:
    exchange()
os.remove(link)
"""


def folder_contents(folder):
    return {name: read_bytes(os.path.join(folder, name)) for name in os.listdir(folder)}


class AssetProtocol(ProgramTestCase):
    @classmethod
    def prepare_world(cls, world):
        cls.image = os.path.join(world.engine_output, "Zorv 1 100%.png")
        make_png(cls.image)
        cls.copy = os.path.join(world.elsewhere, "Zorv 1 100%.png")
        shutil.copy(cls.image, cls.copy)
        cls.video = os.path.join(world.data_output, "clip.mp4")
        make_video(cls.video)
        os.symlink(cls.copy, os.path.join(world.engine_output, "link-out.png"))
        cls.race = os.path.join(world.engine_output, "race.png")
        make_png(cls.race, colour="blue")
        cls.outside = os.path.join(world.elsewhere, "outside.bin")
        with open(cls.outside, "wb") as f:
            f.write(b"OUTSIDE " * 4096)
        cls.blob = os.path.join(world.data_output, "several chunks.bin")
        with open(cls.blob, "wb") as f:
            f.write(os.urandom(1_500_000))

    def test_an_output_image_loads_and_the_same_file_elsewhere_does_not(self):
        self.assertEqual(self.app.execute_async(LOAD_IMAGE, self.media_url(self.image)), {"loaded": "64x48"})
        self.assertEqual(self.app.execute_async(LOAD_IMAGE, self.media_url(self.copy)), {"failed": True})

    def test_requests_without_the_token_or_outside_the_scope_are_refused(self):
        good = self.media_url(self.image)
        status, headers, body = fetch(good)
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "image/png")
        self.assertEqual(headers["Access-Control-Allow-Origin"], "zorv://localhost")
        self.assertEqual(body, read_bytes(self.image))
        base, _, path = good.partition("/" + good.split("/")[3])
        token = good.split("/")[3]
        self.assertEqual(fetch(base + path)[0], 404, "no token")
        self.assertEqual(fetch(good.replace(token, token[::-1]))[0], 404, "a wrong token")
        self.assertEqual(fetch(self.media_url(self.copy))[0], 403, "outside the scope")
        self.assertEqual(fetch(self.media_url("/etc/passwd"))[0], 403)
        dotdot = self.media_url(self.world.engine_output) + "/%2E%2E/%2E%2E/%2E%2E/elsewhere/" + good.rsplit("/", 1)[1]
        self.assertEqual(fetch(dotdot)[0], 403, "encoded dot segments")
        self.assertEqual(fetch(self.media_url(os.path.join(self.world.engine_output, "link-out.png")))[0], 403,
                         "a link out of the scope")
        self.assertEqual(fetch(self.media_url(self.world.engine_output + "/sub"))[0], 404, "missing, inside")
        self.assertEqual(fetch(good, method="POST")[0], 405)
        self.assertEqual(fetch(good, method="DELETE")[0], 405)

    def test_a_link_swapped_in_under_a_served_name_never_serves_its_target(self):
        inside = read_bytes(self.race)
        url = self.media_url(self.race)
        stop = os.path.join(self.world.root, "stop-swapping")
        swapper = subprocess.Popen([sys.executable, "-c", SWAP_LOOP, self.world.engine_output, self.outside, stop])
        answers = {}
        try:
            for _ in range(3000):
                status, _, body = fetch(url)
                kind = "inside" if body == inside else "outside" if b"OUTSIDE" in body else status
                answers[kind] = answers.get(kind, 0) + 1
        finally:
            open(stop, "w").close()
            swapper.wait(timeout=30)
        self.assertNotIn("outside", answers)
        self.assertIn("inside", answers, "the file itself is still served between swaps")

    def test_a_recipe_written_while_its_folder_is_swapped_for_a_link_lands_only_inside(self):
        folder = os.path.join(self.world.engine_output, "swapped")
        os.makedirs(folder)
        # A render's recipe is written once: each call writes that of a take of its own.
        takes = [os.path.join(folder, f"take{i}.png") for i in range(501)]
        make_png(takes[0])
        for take in takes[1:]:
            shutil.copyfile(takes[0], take)
        # The folder outside holds the same takes, so a path through the link resolves.
        outside = os.path.join(self.world.elsewhere, "swapped")
        shutil.copytree(folder, outside)
        with open(os.path.join(outside, "take0.png.zorv.json"), "w") as f:
            f.write("the outside recipe")
        before = folder_contents(outside)
        stop = os.path.join(self.world.root, "stop-exchanging")
        swapper = subprocess.Popen([sys.executable, "-c", EXCHANGE_LOOP, folder, outside, stop])
        refusals = []
        try:
            for i in range(500):
                answer = self.invoke("write_sidecar", {"path": takes[i], "json": '{"n": %d}' % i})
                if "err" in answer:
                    refusals.append(answer["err"])
        finally:
            open(stop, "w").close()
            swapper.wait(timeout=30)
        self.assertEqual(folder_contents(outside), before)
        self.assertNotIn("", refusals, "a refusal says why")
        self.assertEqual(self.invoke("write_sidecar", {"path": takes[500], "json": "{}"}), {"ok": None})
        self.assertEqual(read_bytes(takes[500] + ".zorv.json"), b"{}")

    def test_a_probed_file_is_served_only_when_it_read_as_media(self):
        notes = os.path.join(self.world.elsewhere, "notes.txt")
        with open(notes, "w") as f:
            f.write("not media\n")
        picture = os.path.join(self.world.elsewhere, "probed.png")
        make_png(picture)
        self.assertEqual(fetch(self.media_url(picture))[0], 403, "before its probe")
        self.assertEqual(self.invoke("editor_probe", {"path": notes}), {"err": "ffprobe could not read this file"})
        self.assertEqual(fetch(self.media_url(notes))[0], 403)
        self.assertIn("ok", self.invoke("editor_probe", {"path": picture}))
        status, _, body = fetch(self.media_url(picture))
        self.assertEqual((status, body), (200, read_bytes(picture)))

    def test_a_flood_of_idle_connections_leaves_the_server_and_the_program_working(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        flood = 1100
        if hard != resource.RLIM_INFINITY and hard < flood + 200:
            self.skipTest(f"this test's descriptor limit is {hard}")
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, flood + 200), hard))
        url = self.media_url(self.image)
        port = int(url.split("/")[2].split(":")[1])
        idle = []
        try:
            for _ in range(flood):
                idle.append(socket.create_connection(("127.0.0.1", port), timeout=10))
            status, _, body = fetch(url)
            self.assertEqual((status, body), (200, read_bytes(self.image)), "answered during the flood")
            self.assertIn("ok", self.invoke("library"), "the program still has descriptors")
        finally:
            for s in idle:
                s.close()
            resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
        self.assertEqual(fetch(url)[0], 200, "answered after it")

    def test_ranges_are_answered_with_partial_content(self):
        url = self.media_url(self.blob)
        data = read_bytes(self.blob)
        status, headers, body = fetch(url, headers={"Range": "bytes=100-199"})
        self.assertEqual((status, headers["Content-Range"], body), (206, f"bytes 100-199/{len(data)}", data[100:200]))
        status, headers, body = fetch(url, headers={"Range": "bytes=-10"})
        self.assertEqual((status, body), (206, data[-10:]))
        status, headers, _ = fetch(url, headers={"Range": f"bytes={len(data)}-"})
        self.assertEqual((status, headers["Content-Range"]), (416, f"bytes */{len(data)}"))
        status, headers, body = fetch(url)
        self.assertEqual((status, headers["Content-Type"], body), (200, "application/octet-stream", data),
                         "the whole file, across several chunks")
        status, _, body = fetch(url, headers={"Range": "bytes=1000-"})
        self.assertEqual((status, body), (206, data[1000:]))
        status, headers, body = fetch(url, method="HEAD")
        self.assertEqual((status, headers["Content-Length"], body), (200, str(len(data)), b""))

    def test_a_video_in_the_output_folder_plays_and_seeks(self):
        self.app.execute(
            "const v = document.createElement('video'); v.id = 'clip'; v.muted = true; v.crossOrigin = 'anonymous';"
            "v.width = 320; v.style.cssText = 'position: fixed; left: 120px; top: 20px'; v.src = arguments[0]; document.body.appendChild(v);", self.media_url(self.video))
        duration = wait_until(lambda: self.app.execute("const v = document.getElementById('clip');"
                                                       " return v.readyState >= 1 && v.duration;"),
                              what="the video's metadata")
        self.assertAlmostEqual(duration, 4.0, delta=0.2)
        seeked = self.app.execute_async(
            "const v = document.getElementById('clip');"
            "v.addEventListener('seeked', () => done(v.currentTime), {once: true}); v.currentTime = 2.5;")
        self.assertAlmostEqual(seeked, 2.5, delta=0.1)
        self.app.execute("document.getElementById('clip').play();")
        wait_until(lambda: self.app.execute("return document.getElementById('clip').currentTime > 2.7;"),
                   what="playback to advance")
        # Readable pixels: the media answer allows the app origin.
        pixels = self.app.execute(
            "const v = document.getElementById('clip'); const c = document.createElement('canvas');"
            "c.width = 8; c.height = 8; const g = c.getContext('2d'); g.drawImage(v, 0, 0, 8, 8);"
            "return Array.from(g.getImageData(0, 0, 8, 8).data).some(x => x > 0);")
        self.assertTrue(pixels)


if __name__ == "__main__":
    unittest.main()
