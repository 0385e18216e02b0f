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
  # As in the ctest run above, a test that lost a race with its loopback peer is run again (only
  # the failed ones, at most twice) before it counts as failed; a sanitizer report still fails.
  # The first pass runs each program in one shard per core, side by side.
  run_sanitized() { # program filter shards -> log in build-asan/tests/<program>.log
    local program="$1" filter="$2" shards="$3" dir="$root/build-asan/tests" shard pids=() rc=0
    for ((shard = 0; shard < shards; shard++)); do
      (cd "$dir" && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
          UBSAN_OPTIONS=print_stacktrace=1 GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard" \
          ./"$program" --gtest_brief=1 --gtest_filter="$filter" >"$dir/$program.$shard.log" 2>&1) &
      pids+=($!)
    done
    for shard in "${pids[@]}"; do wait "$shard" || rc=1; done
    cat "$dir/$program".[0-9]*.log >"$dir/$program.log"
    rm -f "$dir/$program".[0-9]*.log
    cat "$dir/$program.log"
    return $rc
  }
  for program in "${sanitized[@]}"; do
    filter="*"
    shards="$jobs"
    for attempt in 1 2 3; do
      log="$root/build-asan/tests/$program.log"
      if run_sanitized "$program" "$filter" "$shards"; then
        break
      fi
      failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$log" | sort -u | paste -sd: -)
      if [ -z "$failed" ] || grep -q "Sanitizer" "$log" || [ "$attempt" -eq 3 ]; then
        status=1
        break
      fi
      filter="$failed"
      shards=1
    done
  done
fi

# The M-Bus codec's fuzz target (tests/fuzz): libFuzzer comes with clang only, so it has a build
# of its own with the packaged clang, then a short run over the captured telegrams (new finds go
# to a scratch folder, not into the seeds).
configure "$root/build-fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBRIMLET_BENCH=OFF
cmake --build "$root/build-fuzz" --target fuzz_mbus -j "$jobs"
fuzz_finds="$(mktemp -d)"
if ! "$root/build-fuzz/tests/fuzz/fuzz_mbus" -runs=500 "$fuzz_finds" "$root/build-fuzz/tests/fuzz/seeds" \
    >"$root/build-fuzz/fuzz_mbus.log" 2>&1; then
  cat "$root/build-fuzz/fuzz_mbus.log"
  status=1
fi
rm -rf "$fuzz_finds"

exit $status
