"""The Fusion page on the bundled engine: a template run to its preview, wiring by drag, nodes added
in a row, a stored graph with a loop and a dangling wire that ends with its failing nodes marked, a
Source that names a file outside the output folder, Delete on each kind of port and on nodes with its
undo, and a stored graph larger than the page holds kept through an edit."""

import json
import os

from bundled_engine import StudioOnBundledEngine
from frame_support import click, settle, text_of, wait_for_studio
from harness import ARTIFACTS
from keyboard_support import CTRL, press
from webdriver import wait_until

DELETE = "\ue017"

NODE_BOXES = "return [...document.querySelectorAll('#fu-nodes .fu-node')].map(n => n.getBoundingClientRect().toJSON());"
TITLES = "return [...document.querySelectorAll('#fu-nodes .fu-node')].map(n => n.querySelector('.fu-title').textContent);"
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

    def stored(self):
        return json.loads(self.app.execute("return localStorage.getItem('zorv.fusion.graph');"))

    def node_count(self):
        return self.app.execute("return document.querySelectorAll('#fu-nodes .fu-node').length;")

    def test_a_stored_graph_larger_than_the_page_holds_is_kept_through_an_edit_and_opened_again(self):
        nodes = [{"id": f"n{i}", "type": "blur", "x": 40 + i, "y": 80, "params": {"amount": 4}} for i in range(5000)]
        wires = [{"from": f"n{i}", "fromPort": "out", "to": f"n{i + 1}", "toPort": "in"} for i in range(4999)]
        large = {"nodes": nodes, "wires": wires}
        self.restart_with_stored_graph(large)
        limit = "more than the 500 nodes and 1500 wires this page holds"
        self.assertEqual(text_of(self.app, "fu-status"), f"The stored graph has 5000 nodes and 4999 wires, {limit}: "
                         "it is kept aside as it was, and this page starts from the image template.")
        self.assertEqual(self.node_count(), 4)
        self.assertEqual(text_of(self.app, "fu-kept"), f"A graph of 5000 nodes and 4999 wires, {limit}, is kept "
                         "aside as it was.Open itDiscard it")
        # An edit stores the template over the large graph, which stays kept, also after a restart.
        click(self.app, '#fusion button[data-add="blur"]')
        self.assertEqual(len(self.stored()["nodes"]), 5)
        self.restart_with_stored_graph(self.stored())
        self.assertIsNone(self.app.execute("return document.getElementById('fu-kept').hidden || null;"))
        self.assertEqual(json.loads(self.app.execute("return localStorage.getItem('zorv.fusion.graph.kept');")), large)
        click(self.app, "#fu-open-kept")
        self.assertEqual(text_of(self.app, "fu-status"), "Kept graph opened")
        self.assertEqual([self.node_count(), len(self.stored()["nodes"])], [5000, 5000])
        # At the limit, Add is refused in a sentence and nothing is added.
        click(self.app, '#fusion button[data-add="output"]')
        self.assertEqual(text_of(self.app, "fu-status"),
                         "The graph has 5000 nodes and this page holds 500: delete 4501 to add another")
        self.assertEqual(self.node_count(), 5000)
        # Ctrl+Z goes back to the graph before; the large one is still kept until it is discarded.
        press(self.app, CTRL, "z")
        self.assertEqual(text_of(self.app, "fu-status"), "Undone: Kept graph opened")
        self.assertEqual(len(self.stored()["nodes"]), 5)
        click(self.app, "#fu-discard-kept")
        self.assertEqual(text_of(self.app, "fu-status"), "Kept graph discarded")
        self.assertIsNone(self.app.execute("return localStorage.getItem('zorv.fusion.graph.kept');"))
        self.assertTrue(self.app.execute("return document.getElementById('fu-kept').hidden;"))

    def test_delete_cuts_a_focused_ports_wires_removes_only_the_chosen_node_and_is_undone(self):
        node = lambda id, type, x: {"id": id, "type": type, "x": x, "y": 60, "params": {}}
        wire = lambda a, b, port="in": {"from": a, "fromPort": "out", "to": b, "toPort": port}
        self.restart_with_stored_graph({
            "nodes": [node("p", "prompt", 40), node("g", "generate", 290), node("b", "blur", 540),
                      {**node("c", "blur", 540), "y": 330}, node("o", "output", 790)],
            "wires": [wire("p", "g", "prompt"), wire("g", "b"), wire("g", "c"), wire("b", "o")]})
        self.assertEqual(self.app.execute(TITLES), ["Prompt 1", "Generate 1", "Blur 1", "Blur 2", "Output 1"])
        dot = lambda id, side: f'#fu-nodes .fu-node[data-id="{id}"] .fu-dot.{side}'
        wires = lambda: [(w["from"], w["to"]) for w in self.stored()["wires"]]
        # The Output node is chosen; Delete on a port cuts that port's wires and leaves every node.
        click(self.app, '#fu-nodes .fu-node[data-id="o"] .fu-title')
        cases = [(dot("g", "out"), "2 wires removed", [("p", "g"), ("b", "o")]),
                 (dot("g", "out"), "This output has no wires to cut", [("p", "g"), ("b", "o")]),
                 (dot("c", "in"), "This input has no wire to cut", [("p", "g"), ("b", "o")]),
                 (dot("o", "in"), "Wire removed", [("p", "g")])]
        for port, said, left in cases:
            self.app.execute("document.querySelector(arguments[0]).focus();", port)
            press(self.app, DELETE)
            self.assertEqual([text_of(self.app, "fu-status"), wires(), len(self.stored()["nodes"])], [said, left, 5])
        # Delete on the view removes the node the user chose, and the focus goes to the one after it,
        # which keeps its name; the next Delete removes that focused node.
        click(self.app, '#fu-nodes .fu-node[data-id="b"] .fu-title')
        press(self.app, DELETE)
        self.assertEqual(text_of(self.app, "fu-status"), "Deleted Blur 1 (Ctrl+Z brings it back)")
        self.assertEqual(self.app.execute("return document.activeElement.getAttribute('aria-label');"), "Blur 2")
        self.assertEqual(self.app.execute(TITLES), ["Prompt 1", "Generate 1", "Blur 2", "Output 1"])
        press(self.app, DELETE)
        self.assertEqual(self.app.execute(TITLES), ["Prompt 1", "Generate 1", "Output 1"])
        self.assertEqual(self.app.execute("return document.activeElement.getAttribute('aria-label');"), "Output 1")
        # Ctrl+Z brings back each deletion and each cut, in turn, to the stored graph too.
        for said, titles, left in [
                ("Undone: Deleted Blur 2", ["Prompt 1", "Generate 1", "Blur 2", "Output 1"], [("p", "g")]),
                ("Undone: Deleted Blur 1", ["Prompt 1", "Generate 1", "Blur 1", "Blur 2", "Output 1"], [("p", "g")]),
                ("Undone: Wire removed", ["Prompt 1", "Generate 1", "Blur 1", "Blur 2", "Output 1"],
                 [("p", "g"), ("b", "o")])]:
            press(self.app, CTRL, "z")
            self.assertEqual([text_of(self.app, "fu-status"), self.app.execute(TITLES), wires()], [said, titles, left])
        # A node added later takes a number no node of its type has in the graph.
        click(self.app, '#fusion button[data-add="blur"]')
        self.assertEqual(text_of(self.app, "fu-status"), "Added Blur 3")
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "FusionPage.numbered_nodes.png"))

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
        self.assertEqual(self.app.execute(NODE_NOTES), [["Blur 1", True, "Connect a media input"],
                                                        ["Blur 2", True, "Connect a media input"],
                                                        ["Output 1", True, "Connect a media input"]])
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
            self.assertEqual(text_of(self.app, "fu-status"), f"Added {title} 1")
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
        self.assertEqual(self.app.execute(NODE_NOTES), [["Source 1", True, refused], ["Output 1", True, refused]])
        self.assertEqual(self.announced(), [])
        self.assertEqual(self.app.execute("return document.querySelectorAll('#fu-nodes .fu-preview img, #fu-nodes .fu-preview video').length;"), 0)
        settle(self.app)
        self.app.screenshot(os.path.join(ARTIFACTS, "FusionPage.outside_source.png"))
