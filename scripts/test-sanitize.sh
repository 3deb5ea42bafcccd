#!/usr/bin/env bash
# The tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ (the CMake option CORVANE_SANITIZE): a test fails at the first report
# of either. Leaks are not checked. Tests bound to wall-clock or CPU time (label
# "timing", listed in tests/timing-tests.cmake) are skipped: the instrumented code runs
# several times slower than the figures they hold it to.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The build runs the test programs too (to list their tests), so the options hold there.
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/sanitizers/ubsan.supp"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=ON
cmake --build build-sanitize -j"$(nproc)"
cd build-sanitize
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 300 --label-exclude '^timing$'
