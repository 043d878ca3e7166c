"""What outlives the program (the page's local storage) and how it ends (the page's close)."""

import unittest

from harness import ProgramTestCase
from webdriver import WebDriverError, wait_until


class ProfileAndClose(ProgramTestCase):
    def test_local_storage_survives_a_restart(self):
        self.app.execute("localStorage.setItem('zorv.e2e', 'kept');")
        self.close_from_page()
        type(self).stop_program()
        type(self).start_program()
        self.assertEqual(self.app.execute("return localStorage.getItem('zorv.e2e');"), "kept")

    def test_links_to_other_origins_never_open_inside_the_view(self):
        self.app.execute("location.href = 'https://example.invalid/';")
        self.app.execute("const a = document.createElement('a'); a.href = 'file:///etc/passwd'; a.id = 'f';"
                         "document.body.appendChild(a); a.click();")
        self.assertEqual(self.app.execute("return location.href;"), "zorv://localhost/index.html")

    def close_from_page(self):
        # Not awaited: the program may be gone before even this script's answer comes back.
        try:
            self.app.execute("window.__zorvShell.op('close'); return true;")
        except WebDriverError:
            pass
        self.wait_gone()

    def wait_gone(self):

        def gone():
            try:
                self.app.title()
                return False
            except WebDriverError:
                return True

        wait_until(gone, timeout=10, what="the program to end")

    def test_zz_close_from_the_page_ends_the_program(self):
        self.close_from_page()


if __name__ == "__main__":
    unittest.main()
