#!/usr/bin/env bash
# The engine host end to end through zorv-invoke: the bundled standalone engine makes a PNG and an
# MP4; the ComfyUI stand-in starts, streams a prompt's events over the WebSocket link and stops.
# Each runs with a fresh data folder. Last, the ComfyUI stand-in's own argument checks.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build_dir="${BUILD_DIR:-build}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZORV_DATA="$work/data"
scripts/prepare-engine >/dev/null
invoke="$build_dir/zorv-invoke"
[[ $invoke = /* ]] || invoke="$root/$invoke"
python3 tests/standin_comfy/native_flow.py "$invoke" "$ZORV_DATA/output"
python3 tests/standin_comfy/comfy_flow.py "$invoke"
/usr/bin/python3 -m unittest discover -s tests/standin_comfy -p 'test_*.py'
