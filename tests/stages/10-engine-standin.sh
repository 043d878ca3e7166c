#!/usr/bin/env bash
# The bundled stand-in engine's HTTP API and every job kind, on Debian's python3.
set -euo pipefail
cd "$(dirname "$0")/../.."
/usr/bin/python3 -m unittest discover -s tests/engine_standin
