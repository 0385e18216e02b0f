#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (Qt's offscreen platform).
# Then builds the M-Bus codec tests with AddressSanitizer and UBSan and runs them too.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/setup.sh"
source "$here/env.sh"
export QT_QPA_PLATFORM=offscreen

configure "$root/build"
cmake --build "$root/build" -j "$jobs"
status=0
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" || status=1

if ls "$root"/tests/mbus/*.cpp >/dev/null 2>&1; then
  configure "$root/build-asan" -DBRIMLET_SANITIZE=ON -DBRIMLET_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  cmake --build "$root/build-asan" --target test_mbus -j "$jobs"
  (cd "$root/build-asan/tests" && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
    UBSAN_OPTIONS=print_stacktrace=1 ./test_mbus --gtest_brief=1) || status=1
fi
exit $status
