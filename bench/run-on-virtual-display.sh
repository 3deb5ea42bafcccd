#!/bin/sh
# Runs a program on a virtual X display of its own (xvfb-run) and in a throw-away home,
# so that the programs it starts keep their settings there rather than in the user's.
# Where no virtual display can be had it runs nothing and exits 77, which the
# benchmark's test reports as skipped.
#   run-on-virtual-display.sh PROGRAM [ARGS...]
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi
for tool in xvfb-run Xvfb xauth; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: no virtual X display ($tool is not installed; ./scripts/install-deps.sh installs it)"
    exit 77
  fi
done

# A throw-away home ($scratch), removed on exit.
scratch_prefix=corvane-display
. "$(dirname "$0")/../scripts/scratch-home.sh"

xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
