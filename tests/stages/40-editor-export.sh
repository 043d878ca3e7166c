#!/usr/bin/env bash
# The editor's export end to end through the built program: the page's exporter drives
# zorv-invoke, which runs ffmpeg; the test measures the file it writes.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build_dir="${BUILD_DIR:-build}"
invoke="$build_dir/zorv-invoke"
[[ $invoke = /* ]] || invoke="$root/$invoke"
if [[ ! -x $invoke ]]; then
  echo "zorv-invoke not found at $invoke; build first" >&2
  exit 1
fi
ZORV_INVOKE="$invoke" npx vitest run web/src/editor/program_export.test.ts
