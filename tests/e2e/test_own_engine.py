"""Only the engine the studio started gets its work, and a Cancel or a give-up always wins. Another user
listening on the engine's port before the studio starts its engine is sent nothing, and the job says so; a
Cancel pressed while the submission's answer is held cancels the job at the engine, and a submission whose
answer never comes is given up on: neither leaves a file or a Library card; an engine's answer naming an
earlier render fails the job and leaves that render and its recipe as they were."""

import json
import os
import subprocess

from frame_support import click, text_of
from harness import ARTIFACTS
from test_engine_answers import SpoiledEngineCase
from test_generate_jobs import engine_pid, queue_rows
from webdriver import wait_until

PORT_TAKEN = "Port 8191 is in use by another program, so the Zorv Engine cannot start."
STOPPED_ANSWERING = "The engine stopped answering during the render."
EARLIER = "The engine named an earlier render as this job's result."

# A listener that is no engine of the studio's: it prints what it is sent, and answers every request as
# an engine would, its job done with a render it names.
LISTENER = r"""
import json, socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 8191))
s.listen(16)
print("up", flush=True)
body = json.dumps({"id": "0" * 32, "state": "done", "step": 1, "steps": 1, "files": ["earlier.png"]}).encode()
while True:
    c, _ = s.accept()
    c.settimeout(5)
    try:
        data = c.recv(65536)
    except OSError:
        data = b""
    if data:
        print("got", data[:120], flush=True)
        c.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n%s"
                  % (len(body), body))
    c.close()
"""


def another_users_listener():
    """The listener, run as the user nobody where the tests run as root (as CI does), else as this user,
    whose other program it then is."""
    command = ["/usr/bin/python3", "-c", LISTENER]
    if os.geteuid() == 0:
        command = ["runuser", "-u", "nobody", "--"] + command
    listener = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    if listener.stdout.readline().strip() != "up":
        listener.kill()
        listener.communicate()
        raise AssertionError("the listener did not start")
    return listener


class OwnEngineCase(SpoiledEngineCase):
    def library_names(self):
        answer = self.invoke("library")
        self.assertIn("ok", answer, answer)
        return sorted(e["name"] for e in answer["ok"])

    def wait_ended(self):
        return wait_until(lambda: (lambda r: r if r["status"] in ("failed", "done", "cancelled") else None)(
            queue_rows(self.app)[0]), timeout=180, what="the job to end")

    def assert_nothing_left(self, pictures, library):
        wait_until(lambda: self.world.outputs("*.png") == pictures, timeout=30, what="the job's picture removed")
        self.assertEqual(self.world.partials(), [])
        wait_until(lambda: self.library_names() == library, timeout=30, what="the Library as it was")
        self.assertEqual(self.app.execute("return window.__outputs;"), [])


class AnotherUsersListener(OwnEngineCase):
    def test_a_listener_the_studio_did_not_start_is_sent_nothing_and_the_job_says_so(self):
        listener = another_users_listener()
        try:
            pictures = self.world.outputs("*.png")
            self.press_generate("a letter to my bank")
            row = self.wait_ended()
            self.assertEqual((row["status"], text_of(self.app, "error")), ("failed", PORT_TAKEN))
            self.app.screenshot(os.path.join(ARTIFACTS, "AnotherUsersListener.port_taken.png"))
            self.assertIsNone(engine_pid(self.world))
            self.assertEqual(self.world.outputs("*.png"), pictures)
        finally:
            listener.terminate()
            said, _ = listener.communicate(timeout=30)
        self.assertEqual(said, "")  # not a prompt, not a picture, not the secret

        # With the port free again, the next job starts the studio's own engine.
        self.press_generate("a letter to my bank")
        self.assertEqual(self.wait_ended()["status"], "done", text_of(self.app, "error"))


class HeldSubmission(OwnEngineCase):
    """The bundled engine behind a proxy that takes the submission at once and holds its answer."""

    def hold_next_submission(self, seconds, **until):
        self.spoil({"when": "submit", "answer": "hold", "seconds": seconds, **until})

    def test_a_cancel_pressed_during_the_submission_cancels_the_job(self):
        pictures, library = self.world.outputs("*.png"), self.library_names()
        # Held until the job's cancel has reached the engine, however slow the press.
        self.hold_next_submission(600, until="cancel")
        self.press_generate("a letter to my bank")
        self.wait_spoiled()  # the engine has the job; its answer is held
        self.app.execute("document.getElementById('cancel').scrollIntoView({block: 'center'});")
        click(self.app, "#cancel")
        row = self.wait_ended()
        self.assertEqual((row["status"], text_of(self.app, "prog-text")), ("cancelled", "Cancelled"))
        self.assert_nothing_left(pictures, library)

    def test_a_submission_whose_answer_never_comes_leaves_nothing(self):
        pictures, library = self.world.outputs("*.png"), self.library_names()
        self.hold_next_submission(40)
        self.press_generate("a letter to my bank")
        self.wait_spoiled()
        row = self.wait_ended()
        self.assertEqual((row["status"], text_of(self.app, "error")), ("failed", STOPPED_ANSWERING))
        self.assert_nothing_left(pictures, library)

    def test_an_answer_naming_an_earlier_render_leaves_its_recipe_as_it_was(self):
        before = set(self.world.outputs("*.png"))
        self.press_generate("a pier at noon")
        self.assertEqual(self.wait_ended()["status"], "done", text_of(self.app, "error"))
        (earlier,) = set(self.world.outputs("*.png")) - before
        with open(earlier + ".zorv.json", encoding="utf-8") as f:
            recipe = f.read()
        self.assertEqual(json.loads(recipe)["prompt"], "a pier at noon")

        self.spoil({"when": "done", "answer": "files", "files": [os.path.basename(earlier)]})
        self.press_generate("a letter to my bank")
        self.wait_spoiled()
        row = self.wait_ended()
        self.assertEqual((row["status"], text_of(self.app, "error")), ("failed", EARLIER))
        with open(earlier + ".zorv.json", encoding="utf-8") as f:
            self.assertEqual(f.read(), recipe)
        self.assertTrue(os.path.isfile(earlier))
