"""The Settings account line against a stand-in of the maker's web service over TLS, answering
well, slowly, or not at all."""

import json
import os

from frame_support import app_log, click, files_holding, settle, text_of, wait_for_studio
from harness import ARTIFACTS, ProgramTestCase, World
from keyboard_support import ENTER, type_text
from service_standins import ROUTED_PROGRAM, RoutedWorld, StandIn, routing_env
from test_first_run import reload_with_setting
from webdriver import wait_until

TOKEN = "tok-e2e-5f1c9a7d"
EMAIL = "<b>bold</b>@example.test"
SERVICE = "service.test"
UNTRUSTED = "untrusted.test"  # served with a certificate of a CA the program does not know
LOGIN = {"body": json.dumps({"token": TOKEN, "email": EMAIL, "tier": "pro"})}
MANIFEST = {"body": json.dumps({"version": "2.0.1"})}
# A whole answer is due within 20 s; this one never comes.
SILENT = {"body": "{}", "stall_after": 0}


class RoutedStudioWorld(RoutedWorld, World):
    pass


class AccountLine(ProgramTestCase):
    world_class = RoutedStudioWorld
    program = ROUTED_PROGRAM

    @classmethod
    def prepare_world(cls, world):
        cls.service = StandIn(names=[SERVICE], port=443)
        cls.untrusted = StandIn(names=[UNTRUSTED], port=8443)
        world.routing = routing_env(world.root, [SERVICE, UNTRUSTED], cls.service.ca_file)
        cls.service.route("/api/auth/login", LOGIN)
        cls.service.route("/api/update/latest.json", MANIFEST)

    @classmethod
    def start_program(cls):
        super().start_program()
        reload_with_setting(cls.app, "zorv.domain", f"https://{SERVICE}")
        wait_for_studio(cls.app)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.service.close()
        cls.untrusted.close()

    def open_account_line(self):
        click(self.app, "a[data-page='settings']")
        wait_until(lambda: self.app.execute("return !!document.getElementById('ac-up');"), what="the account line")
        self.app.execute("document.getElementById('acct').scrollIntoView();")

    def sign_in_with_enter(self):
        type_text(self.app, "#ac-e", " me@example.test ")
        type_text(self.app, "#ac-p", "pw" + ENTER)

    def update_requests(self):
        return [r for r in self.service.requests() if r["path"] == "/api/update/latest.json"]

    def test_sign_in_shows_the_email_as_text_keeps_the_token_out_of_files_and_sign_out_clears_it(self):
        self.open_account_line()
        self.sign_in_with_enter()
        wait_until(lambda: self.app.execute("return !!document.getElementById('ac-out');"), what="signed in")
        self.assertIn(f"{EMAIL} · pro", text_of(self.app, "acct"))
        self.assertEqual(self.app.execute("return document.querySelectorAll('#acct b').length;"), 1)
        # The test's display has no Secret Service: the line says the sign-in ends with the program.
        self.assertEqual(text_of(self.app, "ac-session"), "Signed in for this session only: no desktop keyring found.")
        login = [r for r in self.service.requests() if r["path"] == "/api/auth/login"]
        self.assertEqual(json.loads(login[-1]["body"]), {"email": "me@example.test", "password": "pw"})

        # A slow answer: the line says it is checking, with its buttons off, until the answer is whole.
        self.service.route("/api/update/latest.json", {**MANIFEST, "chunk": 4, "delay_ms": 300})
        click(self.app, "#ac-up")
        self.assertEqual(text_of(self.app, "ac-msg"), "Checking…")
        self.assertTrue(self.app.execute("return document.getElementById('ac-out').disabled;"))
        wanted = f"Version 2.0.1 is available at https://{SERVICE}/download"
        wait_until(lambda: text_of(self.app, "ac-msg") == wanted, what="the update message")
        self.assertEqual(self.update_requests()[-1]["headers"].get("authorization"), f"Bearer {TOKEN}")
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "AccountLine.signed_in.png"))
        # WebKit writes local storage lazily; a reload makes it flush what it holds.
        self.assertEqual(files_holding(self.world.root, TOKEN), [])

        click(self.app, "#ac-out")
        wait_until(lambda: self.app.execute("return !!document.getElementById('ac-in');"), what="signed out")
        self.assertIsNone(text_of(self.app, "ac-session"))
        click(self.app, "#ac-up")
        wait_until(lambda: len(self.update_requests()) == 2, what="the second update request")
        self.assertNotIn("authorization", self.update_requests()[-1]["headers"])
        self.assertEqual(self.app.execute("return localStorage.getItem('zorv.account');"), None)
        self.assertEqual(files_holding(self.world.root, TOKEN), [])
        # Once WebKit has written its storage out, the address is gone from the disk too.
        reload_with_setting(self.app, "zorv.domain", f"https://{SERVICE}")
        wait_for_studio(self.app)
        self.assertEqual(files_holding(self.world.root, EMAIL), [])

    def test_service_failures_say_what_failed_and_leave_the_user_signed_out(self):
        self.open_account_line()
        moved = {"status": 301, "location": f"https://{SERVICE}/api/v2/auth/login", "body": ""}
        for answer, text, detail in [
            (moved, "The service has moved (HTTP 301).", None),
            (SILENT, "The service did not answer in time.", "Timeout was reached"),
        ]:
            self.service.route("/api/auth/login", answer)
            self.sign_in_with_enter()
            wait_until(lambda: text_of(self.app, "ac-msg") == text, timeout=40, what=text)
            self.assertTrue(self.app.execute("return !!document.getElementById('ac-in');"))
            if detail:
                self.assertTrue(any(line.startswith("account: POST /api/auth/login failed: " + detail)
                                    for line in app_log(self.world)))
        self.service.route("/api/auth/login", LOGIN)

    def test_y_an_untrusted_service_gets_no_password_and_no_update_check(self):
        reload_with_setting(self.app, "zorv.domain", f"https://{UNTRUSTED}:{self.untrusted.port}")
        wait_for_studio(self.app)
        self.open_account_line()
        untrusted = "The service is not trusted (its certificate failed the check)."
        for press in (self.sign_in_with_enter, lambda: click(self.app, "#ac-up")):
            self.app.execute("document.getElementById('ac-msg').textContent = '';")
            press()
            wait_until(lambda: text_of(self.app, "ac-msg") == untrusted, what="the untrusted message")
        self.assertEqual(self.untrusted.requests(), [])
        self.assertTrue(any("SSL certificate problem" in line for line in app_log(self.world)))
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "AccountLine.untrusted.png"))

    def test_z_a_plain_http_service_outside_this_machine_is_ignored_for_the_built_in_one(self):
        reload_with_setting(self.app, "zorv.domain", f"http://example.test:{self.service.port}")
        wait_for_studio(self.app)
        before = len(self.service.requests())
        click(self.app, "a[data-page='settings']")
        wait_until(lambda: self.app.execute("return !!document.getElementById('ac-up');"), what="the account line")
        click(self.app, "#ac-up")
        # The built-in service's name leads nowhere in the test's network.
        wait_until(lambda: text_of(self.app, "ac-msg") == "The service could not be reached.", timeout=30,
                   what="the unreachable answer")
        self.assertEqual(len(self.service.requests()), before)
        self.assertTrue(any("zorv.domain setting is not a safe service address" in line for line in app_log(self.world)))
        self.assertFalse(any("example.test" in line for line in app_log(self.world)))
