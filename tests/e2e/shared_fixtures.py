"""The saved ComfyUI workflows that live beside the clone in ../shared/fixtures, never in it: a clone
alone skips the classes that need them, and says so once."""

import json
import os
import sys
import unittest

from harness import ROOT

FIXTURES = os.environ.get("ZORV_FIXTURES", os.path.join(ROOT, "..", "shared", "fixtures", "comfy-workflows"))
HAVE_FIXTURES = os.path.isdir(FIXTURES)
MISSING = f"needs the shared ComfyUI workflows, not found in {os.path.normpath(FIXTURES)}"

if not HAVE_FIXTURES:
    print(f"NOTE: shared ComfyUI workflows not found in {os.path.normpath(FIXTURES)}: "
          "the end-to-end classes that use them are skipped.", file=sys.stderr, flush=True)


def needs_fixtures(cls):
    return unittest.skipUnless(HAVE_FIXTURES, MISSING)(cls)


def default_workflow():
    with open(os.path.join(FIXTURES, "ui", "default.json"), encoding="utf-8") as f:
        wf = json.load(f)
    # Untitled, the analysis would take this saved default's negative encoder for the prompt.
    next(n for n in wf["nodes"] if n["id"] == 6)["title"] = "Positive Prompt"
    return wf
