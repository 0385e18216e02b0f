#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (Qt's offscreen platform).
# Then builds the M-Bus codec tests and the DALI tests (with the bus monitor decoders' sweep over
# all their inputs) with AddressSanitizer and UBSan and runs them too.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/setup.sh"
source "$here/env.sh"
export QT_QPA_PLATFORM=offscreen

configure "$root/build"
cmake --build "$root/build" -j "$jobs"
status=0
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" --repeat until-pass:3 || status=1

sanitized=()
for area in mbus dali; do
  if ls "$root"/tests/$area/*.cpp >/dev/null 2>&1; then sanitized+=("test_$area"); fi
done
if [ ${#sanitized[@]} -gt 0 ]; then
  configure "$root/build-asan" -DBRIMLET_SANITIZE=ON -DBRIMLET_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  cmake --build "$root/build-asan" --target "${sanitized[@]}" -j "$jobs"
  for program in "${sanitized[@]}"; do
    (cd "$root/build-asan/tests" && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
      UBSAN_OPTIONS=print_stacktrace=1 ./"$program" --gtest_brief=1) || status=1
  done
fi
exit $status
