#!/usr/bin/env bash
# The ComfyUI path of the interface through the built program's dispatcher (zorv-invoke) against the
# ComfyUI stand-in: workflow folder to presets, a patched and converted job prompt run to its image,
# and how a prompt's wait settles. Skipped when the tool is not built.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build_dir="${BUILD_DIR:-build}"
invoke="$build_dir/zorv-invoke"
[[ $invoke = /* ]] || invoke="$root/$invoke"
if [[ ! -x $invoke ]]; then
  echo "comfy runner: $invoke is not built; skipped" >&2
  exit 0
fi
ZORV_INVOKE="$invoke" timeout 120 npx vitest run web/src/engines/comfy/prompt_runner.standin.test.ts
