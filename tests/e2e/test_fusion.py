"""The Fusion page on the bundled engine: a template run to its preview, wiring by drag, nodes added
in a row, a stored graph with a loop and a dangling wire that ends with its failing nodes marked, and a
Source that names a file outside the output folder."""

import json
import os

from bundled_engine import StudioOnBundledEngine
from frame_support import click, settle, text_of, wait_for_studio
from harness import ARTIFACTS
from webdriver import wait_until

NODE_BOXES = "return [...document.querySelectorAll('#fu-nodes .fu-node')].map(n => n.getBoundingClientRect().toJSON());"
NODE_NOTES = "return [...document.querySelectorAll('#fu-nodes .fu-node')].map(n => [n.querySelector('.fu-title').textContent, n.className.includes('is-error'), n.querySelector('.fu-note').textContent]);"


class FusionPage(StudioOnBundledEngine):
    def setUp(self):
        self.show("fusion")

    def run_graph(self):
        click(self.app, "#fu-run")
        return self.wait_text("fu-status", lambda t: t.startswith(("Done in", "Finished")), "the run to end", timeout=300)

    def box(self, css):
        return self.app.execute("return document.querySelector(arguments[0]).getBoundingClientRect().toJSON();", css)

    def assert_nodes_in_view(self):
        view = self.box("#fu-view")
        for node in self.app.execute(NODE_BOXES):
            self.assertTrue(view["left"] <= node["left"] and node["right"] <= view["right"]
                            and view["top"] <= node["top"] and node["bottom"] <= view["bottom"], (node, view))
        hint = self.box("#fusion .fu-hint")
        self.assertGreaterEqual(hint["top"], view["bottom"], "the hint lies under the view, over no node")

    def restart_with_stored_graph(self, graph):
        """Reloads the interface over the stored graph; the studio must start before Fusion is shown."""
        self.app.execute("localStorage.setItem('zorv.fusion.graph', arguments[0]); window.zorvBeforeReload = true;"
                         "location.reload();", json.dumps(graph))
        wait_until(lambda: self.app.execute("return !window.zorvBeforeReload && document.readyState === 'complete';"),
                   what="the reload")
        wait_for_studio(self.app)
        self.listen_for_outputs()
        self.show("fusion")

    def test_a_stored_graph_of_5000_nodes_neither_holds_up_the_start_nor_the_page(self):
        nodes = [{"id": f"n{i}", "type": "blur", "x": 40 + i, "y": 80, "params": {"amount": 4}} for i in range(5000)]
        wires = [{"from": f"n{i}", "fromPort": "out", "to": f"n{i + 1}", "toPort": "in"} for i in range(4999)]
        self.restart_with_stored_graph({"nodes": nodes, "wires": wires})
        self.assertEqual(text_of(self.app, "fu-status"),
                         "The stored graph has 5000 nodes and 4999 wires, more than the 1000 nodes and 3000 wires "
                         "this page holds, so it starts from the image template.")
        self.assertEqual(self.app.execute("return document.querySelectorAll('#fu-nodes .fu-node').length;"), 4)
        click(self.app, '#fusion button[data-template="image"]')  # stored in place of the large graph

    def test_a_stored_graph_with_a_loop_and_a_dangling_wire_ends_with_its_failing_nodes_marked(self):
        blur = lambda id, x: {"id": id, "type": "blur", "x": x, "y": 80, "params": {"amount": 4}}
        wire = lambda a, b: {"from": a, "fromPort": "out", "to": b, "toPort": "in"}
        graph = {"nodes": [blur("a", 40), blur("b", 330), {"id": "o", "type": "output", "x": 620, "y": 80, "params": {}}],
                 "wires": [wire("a", "b"), wire("b", "a"), wire("b", "o"), wire("gone", "a")]}
        self.restart_with_stored_graph(graph)
        self.assertEqual(text_of(self.app, "fu-status"),
                         "Stored graph repaired: That would make a loop; A wire has a missing end")
        wait_until(lambda: self.app.execute("return document.querySelectorAll('#fu-wires .fu-wire').length;") == 2,
                   what="the two sound wires drawn")
        self.assertEqual(self.run_graph(), "Finished with 3 errors: see the red nodes")
        self.assertEqual(self.app.execute(NODE_NOTES), [["Blur", True, "Connect a media input"]] * 2
                         + [["Output", True, "Connect a media input"]])
        self.assertEqual(self.announced(), [])
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "FusionPage.failing_nodes.png"))
        click(self.app, '#fusion button[data-template="image"]')
        self.assertEqual(text_of(self.app, "fu-status"), "Template loaded")

    def test_image_template_runs_to_its_preview_and_announces_the_file(self):
        self.assertEqual(self.app.execute("return [innerWidth, innerHeight];"), [1400, 880])
        click(self.app, '#fusion button[data-template="image"]')
        self.assertEqual(text_of(self.app, "fu-status"), "Template loaded")
        self.assert_nodes_in_view()
        self.assertRegex(self.run_graph(), r"^Done in \d+ s$")
        name = wait_until(lambda: self.app.execute(
            "const i = document.querySelector('#fu-nodes .fu-preview img');"
            "return i && i.complete && i.naturalWidth > 0 ? i.alt : null;"), what="the preview")
        self.assertTrue(os.path.isfile(self.world.output_file(name)), name)
        self.assertEqual(self.announced(), [f"{self.world.engine_output}/{name}"])
        self.assertEqual([row[1] for row in self.app.execute(NODE_NOTES)], [False] * 4)
        self.assertEqual(self.app.execute("return document.querySelectorAll('#fu-nodes .fu-node.is-done').length;"), 4)
        self.wait_in_pool(f"{self.world.engine_output}/{name}")
        # A second run starts from a clear status, not the first run's figure.
        self.app.execute("window.__status = []; new MutationObserver(() => window.__status.push("
                         "document.getElementById('fu-status').textContent)).observe("
                         "document.getElementById('fu-status'), {childList: true, characterData: true, subtree: true});")
        self.assertRegex(self.run_graph(), r"^Done in \d+ s$")
        self.assertEqual(self.app.execute("return window.__status;")[0], "Running…")

    def test_wires_are_made_by_dragging_and_refused_with_the_reason(self):
        click(self.app, "#fu-clear")
        self.assertEqual(text_of(self.app, "fu-status"), "Cleared")
        for title in ("Prompt", "Blur", "Output"):
            click(self.app, f'#fusion button[data-add="{title.lower()}"]')
            self.assertEqual(text_of(self.app, "fu-status"), f"Added {title}")
        dot = lambda n, side, port="": f'#fu-nodes .fu-node:nth-child({n}) .fu-dot.{side}' + (f'[data-port="{port}"]' if port else "")
        self.drag(dot(1, "out"), dot(2, "in"))
        self.assertEqual(text_of(self.app, "fu-status"), "Cannot connect text to media")
        self.drag(dot(2, "out"), dot(3, "in"))
        self.assertEqual(text_of(self.app, "fu-status"), "Connected")
        self.drag(dot(2, "out"), dot(2, "in"))
        self.assertEqual(text_of(self.app, "fu-status"), "A node cannot feed itself")
        stored = json.loads(self.app.execute("return localStorage.getItem('zorv.fusion.graph');"))
        self.assertEqual([(w["fromPort"], w["toPort"]) for w in stored["wires"]], [("out", "in")])
        click(self.app, "#fu-wires .fu-band")
        self.assertEqual(text_of(self.app, "fu-status"), "Wire removed")

    def test_nodes_added_in_a_row_land_apart_and_in_view(self):
        click(self.app, "#fu-clear")
        types = ["prompt", "source", "blur", "grade", "output", "upscale", "vision", "merge", "blur", "output"]
        for kind in types:
            click(self.app, f'#fusion button[data-add="{kind}"]')
        boxes = self.app.execute(NODE_BOXES)
        self.assertEqual(len(boxes), len(types))
        for i, a in enumerate(boxes):
            for b in boxes[i + 1:]:
                self.assertTrue(abs(a["left"] - b["left"]) >= 32 or abs(a["top"] - b["top"]) >= 30, (a, b))
        self.assert_nodes_in_view()
        stored = json.loads(self.app.execute("return localStorage.getItem('zorv.fusion.graph');"))
        self.assertEqual(len({(n["x"], n["y"]) for n in stored["nodes"]}), len(types))
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "FusionPage.ten_added.png"))

    def test_a_source_outside_the_output_folder_is_refused_on_its_node_and_never_announced(self):
        secret = os.path.normpath(os.path.join(self.world.engine_output, "../../../../secret.png"))
        self.assertTrue(secret.startswith(self.world.root), secret)
        with open(secret, "wb") as f:
            f.write(b"not for the studio")
        click(self.app, "#fu-clear")
        for kind in ("source", "output"):
            click(self.app, f'#fusion button[data-add="{kind}"]')
        field = self.app.find("#fu-nodes .fu-node:nth-child(1) .fu-param input")
        self.app._call("POST", f"/element/{field}/value", {"text": "../../../../secret.png"})  # noqa: SLF001
        self.drag("#fu-nodes .fu-node:nth-child(1) .fu-dot.out", "#fu-nodes .fu-node:nth-child(2) .fu-dot.in")
        self.assertEqual(text_of(self.app, "fu-status"), "Connected")
        self.assertEqual(self.run_graph(), "Finished with 2 errors: see the red nodes")
        refused = "../../../../secret.png lies outside the output folder"
        self.assertEqual(self.app.execute(NODE_NOTES), [["Source", True, refused], ["Output", True, refused]])
        self.assertEqual(self.announced(), [])
        self.assertEqual(self.app.execute("return document.querySelectorAll('#fu-nodes .fu-preview img, #fu-nodes .fu-preview video').length;"), 0)
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "FusionPage.outside_source.png"))
