#!/bin/sh
# Runs a test program against the real keychain (Secret Service) without touching
# the user's: a private D-Bus session, a throw-away home and a fresh keyring that is
# created and unlocked for this run only.
#   run-with-keyring.sh TEST_BINARY [ARGS...]
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 TEST_BINARY [ARGS...]" >&2
  exit 2
fi

# A throw-away home ($scratch), removed on exit.
scratch_prefix=corvane-keyring
. "$(dirname "$0")/../../scripts/scratch-home.sh"
# Tells the test it runs in the private keyring (it refuses to run otherwise).
export CORVANE_PRIVATE_KEYRING=1

dbus-run-session -- sh -c '
  # The keyring lives only in the scratch folder; its password only unlocks it for this run.
  printf "%s" "corvane-keychain-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # The daemon leaves with the session bus when the test is done.
  exec "$@"
' run-with-keyring "$@"
