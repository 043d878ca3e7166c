#!/usr/bin/env bash
# The interface never builds markup from data (no innerHTML and friends, no eval).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/check-web-html
