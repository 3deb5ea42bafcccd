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

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ "${QT_QPA_PLATFORM:-}" = "offscreen" ]; then
  ./build-local/host/corvane
else
  echo "No display found: running the app in a virtual X display (xvfb-run)."
  xvfb-run -a ./build-local/host/corvane
fi
