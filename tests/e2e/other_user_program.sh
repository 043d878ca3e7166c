#!/usr/bin/env bash
# Starts the program as another user (ZORV_AS_USER), keeping the test's environment, as a user who is
# not root meets folders that root left or owns.
#   ZORV_PROGRAM=build/zorv-ai ZORV_AS_USER=nobody other_user_program.sh ARGS...
set -euo pipefail
exec setpriv --reuid="$ZORV_AS_USER" --regid="$(id -g "$ZORV_AS_USER")" --clear-groups "$ZORV_PROGRAM" "$@"
