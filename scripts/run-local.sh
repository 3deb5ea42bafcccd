#!/usr/bin/env bash
# Builds the app pointed at the sample back end on this machine, starts the sample
# back end and opens the app. Closing the window stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
PORT="${CORVANE_SAMPLE_PORT:-8765}"
ORIGIN="http://127.0.0.1:${PORT}"
# A local build: the built-in brands, the default services endpoint and the
# content endpoint all name the sample back end.
cmake -S . -B build-local -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_BRAND_API_HOSTS="${ORIGIN}" \
  -DCORVANE_DEFAULT_SERVICES_ENDPOINT="${ORIGIN}" \
  -DCORVANE_DEFAULT_CONTENT_ENDPOINT="${ORIGIN}"
cmake --build build-local -j"$(nproc)" --target corvane corvane-sample-backend

mkdir -p .run
./build-local/sample-backend/corvane-sample-backend --port "${PORT}" \
  --brands-file build-local/lib/generated/brands.json --port-file .run/port &
BACKEND=$!
trap 'kill ${BACKEND} 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do [ -s .run/port ] && break; sleep 0.1; done

APP=(./build-local/host/corvane)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "No display found: running the app in a virtual X display (xvfb-run)."
  APP=(xvfb-run -a "${APP[@]}")
fi

# The app keeps its tokens in the system keychain (Secret Service) and never in
# plain text. Without a keychain in this session (a fresh machine, a root shell),
# the app runs in a private D-Bus session with a throw-away keyring that lives in
# .run/ for this run only.
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && dbus-send --session --print-reply --dest=org.freedesktop.secrets \
     /org/freedesktop/secrets org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; then
  "${APP[@]}"
else
  echo "No keychain in this session: using a throw-away keyring for this run."
  rm -rf .run/keyring && mkdir -p .run/keyring/data .run/keyring/runtime && chmod 700 .run/keyring/runtime
  XDG_DATA_HOME="$PWD/.run/keyring/data" XDG_RUNTIME_DIR="$PWD/.run/keyring/runtime" \
    dbus-run-session -- sh -c '
      head -c 24 /dev/urandom | base64 | tr -d "\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      exec "$@"
    ' run-local "${APP[@]}"
fi
