#!/usr/bin/env bash
# Starts the program in a mount namespace of its own where /etc/hosts and the system CA bundle are
# the test's files (ROUTED_HOSTS, ROUTED_CA), so stand-in servers answer for real host names.
#   ZORV_PROGRAM=build/zorv-ai ROUTED_HOSTS=FILE ROUTED_CA=FILE routed_program.sh ARGS...
set -euo pipefail
exec unshare -m --propagation private bash -c '
  mount --bind "$ROUTED_HOSTS" /etc/hosts
  mount --bind "$ROUTED_CA" /etc/ssl/certs/ca-certificates.crt
  exec "$ZORV_PROGRAM" "$@"' routed "$@"
