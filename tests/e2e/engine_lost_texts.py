"""The sentences the interface shows when an engine goes away under a job, read from the file it keeps
them in, so a test follows the words rather than repeating them."""

import json
import os

from harness import ROOT

with open(os.path.join(ROOT, "web", "src", "core", "engine_lost_texts.json"), encoding="utf-8") as _f:
    ENGINE_LOST = json.load(_f)
