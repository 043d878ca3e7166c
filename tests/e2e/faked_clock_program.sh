#!/usr/bin/env bash
# Starts the program with its wall clock moved by the offset written in FAKED_CLOCK_FILE ("+0",
# "+3600", "-3600" seconds), read again at every look, while its monotonic clock runs true.
#   ZORV_PROGRAM=build/zorv-ai FAKED_CLOCK_FILE=FILE faked_clock_program.sh ARGS...
set -euo pipefail
export LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
export FAKETIME_TIMESTAMP_FILE="$FAKED_CLOCK_FILE" FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1
exec "$ZORV_PROGRAM" "$@"
