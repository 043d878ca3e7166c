"""The Settings account line against a stand-in of the maker's web service."""

import json
import os

from frame_support import app_log, click, files_holding, settle, text_of, wait_for_studio
from harness import ARTIFACTS, ProgramTestCase
from service_standins import StandIn
from test_first_run import reload_with_setting
from webdriver import wait_until

TOKEN = "tok-e2e-5f1c9a7d"
EMAIL = "<b>bold</b>@example.test"


class AccountLine(ProgramTestCase):
    @classmethod
    def prepare_world(cls, world):
        cls.service = StandIn(plain=True)
        cls.service.route("/api/auth/login", {"body": json.dumps({"token": TOKEN, "email": EMAIL, "tier": "pro"})})
        cls.service.route("/api/update/latest.json", {"body": json.dumps({"version": "2.0.1"})})

    @classmethod
    def start_program(cls):
        super().start_program()
        reload_with_setting(cls.app, "zorv.domain", f"http://127.0.0.1:{cls.service.port}")
        wait_for_studio(cls.app)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.service.close()

    def update_requests(self):
        return [r for r in self.service.requests() if r["path"] == "/api/update/latest.json"]

    def test_sign_in_shows_the_email_as_text_keeps_the_token_out_of_files_and_sign_out_clears_it(self):
        click(self.app, "a[data-page='settings']")
        wait_until(lambda: self.app.execute("return !!document.getElementById('ac-in');"), what="the account line")
        self.app.execute("document.getElementById('acct').scrollIntoView();")
        self.app.execute(
            "document.getElementById('ac-e').value = ' me@example.test '; document.getElementById('ac-p').value = 'pw';")
        click(self.app, "#ac-in")
        wait_until(lambda: self.app.execute("return !!document.getElementById('ac-out');"), what="signed in")
        self.assertIn(f"{EMAIL} · pro", text_of(self.app, "acct"))
        self.assertEqual(self.app.execute("return document.querySelectorAll('#acct b').length;"), 1)
        login = [r for r in self.service.requests() if r["path"] == "/api/auth/login"]
        self.assertEqual(json.loads(login[0]["body"]), {"email": "me@example.test", "password": "pw"})

        click(self.app, "#ac-up")
        wanted = f"Version 2.0.1 is available at http://127.0.0.1:{self.service.port}/download"
        wait_until(lambda: text_of(self.app, "ac-msg") == wanted, what="the update message")
        self.assertEqual(self.update_requests()[-1]["headers"].get("authorization"), f"Bearer {TOKEN}")
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "AccountLine.signed_in.png"))
        # WebKit writes local storage lazily; a reload makes it flush what it holds.
        self.assertEqual(files_holding(self.world.root, TOKEN), [])

        click(self.app, "#ac-out")
        wait_until(lambda: self.app.execute("return !!document.getElementById('ac-in');"), what="signed out")
        click(self.app, "#ac-up")
        wait_until(lambda: len(self.update_requests()) == 2, what="the second update request")
        self.assertNotIn("authorization", self.update_requests()[-1]["headers"])
        self.assertEqual(self.app.execute("return localStorage.getItem('zorv.account');"), None)
        self.assertEqual(files_holding(self.world.root, TOKEN), [])

    def test_z_a_plain_http_service_outside_this_machine_is_ignored(self):
        reload_with_setting(self.app, "zorv.domain", f"http://example.test:{self.service.port}")
        wait_for_studio(self.app)
        before = len(self.service.requests())
        click(self.app, "a[data-page='settings']")
        wait_until(lambda: self.app.execute("return !!document.getElementById('ac-up');"), what="the account line")
        click(self.app, "#ac-up")
        wait_until(lambda: text_of(self.app, "ac-msg") == "You are up to date (or offline).", timeout=30,
                   what="the offline answer")
        self.assertEqual(len(self.service.requests()), before)
        self.assertTrue(any("zorv.domain setting is not a safe service address" in line for line in app_log(self.world)))
        self.assertFalse(any("example.test" in line for line in app_log(self.world)))
