#!/usr/bin/env bash
# End-to-end tests of the real program: build/zorv-ai under Xvfb with openbox, driven through
# WebKitWebDriver by tests/e2e (screenshots in tests/artifacts/e2e). Starts and stops its own display.
set -euo pipefail
cd "$(dirname "$0")/../.."
export BUILD_DIR="${BUILD_DIR:-build}"
[ -x "$BUILD_DIR/zorv-ai" ] || { echo "e2e: $BUILD_DIR/zorv-ai is not built" >&2; exit 1; }
cd tests/e2e
timeout 3600 ./with-display.sh python3 -m unittest discover -s . -p 'test_*.py' -v
