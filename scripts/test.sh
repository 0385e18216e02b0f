#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (Qt's offscreen platform).
# Then builds the M-Bus codec tests and the DALI tests (with the bus monitor decoders' sweep over
# all their inputs) with AddressSanitizer and UBSan and runs them too, and runs the M-Bus codec's
# fuzz target briefly.
# "--sanitized" runs every test program, built with AddressSanitizer and UBSan, instead (and
# nothing else).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
case "${1:-}" in
  "") whole_sanitized=0 ;;
  --sanitized) whole_sanitized=1 ;;
  *) echo "usage: $0 [--sanitized]" >&2; exit 2 ;;
esac
bash "$here/setup.sh"
source "$here/env.sh"
export QT_QPA_PLATFORM=offscreen
status=0

# A test that fails is run again (at most twice) only as a last resort: every test that needed it
# is named at the end, so that a flaky test is seen and mended. BRIMLET_TEST_RETRY=0 turns the
# second chance off (a run under load that must pass as it is).
retry="${BRIMLET_TEST_RETRY:-1}"
retried=() # "what: tests" of each program or suite that passed only when run again

# The single tests a ctest log names as failed: "ctest test<TAB>Suite.x Suite.y" per ctest test.
failed_in_ctest_log() { # LastTest.log
  awk '/^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; next }
       /^\[  FAILED  \] [^ ]+\.[^ ]/ { name = $4; sub(/,$/, "", name)
         if (!((test, name) in seen)) { seen[test, name] = 1; list[test] = list[test] " " name } }
       END { for (t in list) print t "\t" substr(list[t], 2) }' "$1"
}

run_plain() { # builds build/ and runs its ctest tests
  configure "$root/build" -DBRIMLET_SANITIZE=OFF -DBRIMLET_TESTS=ON -DBRIMLET_BENCH=ON
  cmake --build "$root/build" -j "$jobs"

  # One ctest test per GoogleTest suite (tests/GtestSuites.cmake). A run that finds no test fails:
  # a build tree without its tests must not pass for a green run.
  testing="$root/build/Testing/Temporary"
  if ! ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j "$jobs"; then
    first_failed="$(sed 's/^[0-9]*://' "$testing/LastTestsFailed.log" 2>/dev/null | sort -u)"
    first_log="$testing/FirstRunTest.log"
    cp "$testing/LastTest.log" "$first_log"
    passed=0
    if [ "$retry" != 0 ]; then
      for attempt in 2 3; do
        echo "Running the failed suites again (attempt $attempt of 3)"
        if ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j "$jobs" --rerun-failed; then
          passed=1
          break
        fi
      done
    fi
    still_failed=""
    if [ "$passed" = 0 ]; then
      status=1
      still_failed="$(sed 's/^[0-9]*://' "$testing/LastTestsFailed.log" 2>/dev/null | sort -u)"
    fi
    if [ "$retry" != 0 ]; then
      names="$(failed_in_ctest_log "$first_log")"
      while IFS= read -r suite; do
        [ -n "$suite" ] || continue
        if ! grep -qxF "$suite" <<<"$still_failed"; then
          tests="$(awk -F'\t' -v s="$suite" '$1 == s { print $2 }' <<<"$names")"
          retried+=("ctest $suite: ${tests:-(ended without a test verdict: crash or time-out)}")
        fi
      done <<<"$first_failed"
    fi
  fi
}

# The sanitized build: build-asan, with AddressSanitizer and UBSan.
configure_sanitized() {
  configure "$root/build-asan" -DBRIMLET_SANITIZE=ON -DBRIMLET_TESTS=ON -DBRIMLET_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
}

# One program of build-asan in shards side by side, with one log for them all.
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
  # Every shard closes with "[==========] N tests from M test suites ran."; a program that ran no
  # test at all (a filter or a shard setting that matched nothing, a crash before the first test)
  # has not passed.
  local ran
  ran=$(awk '/^\[==========\] [0-9]+ tests? from .* ran\./ { n += $2 } END { print n + 0 }' "$dir/$program.log")
  if [ "$ran" -eq 0 ]; then
    echo "$program ran no test" >&2
    rc=1
  fi
  return $rc
}

# Builds the test programs given in build-asan and runs them there. As in the ctest run, a test
# that lost a race with its loopback peer is run again (only the failed ones, at most twice) before
# it counts as failed; a sanitizer report still fails. The first pass runs each program in one
# shard per core.
sanitized_programs() { # test programs...
  local sanitized=("$@")
  [ ${#sanitized[@]} -gt 0 ] || return 0
  cmake --build "$root/build-asan" --target "${sanitized[@]}" -j "$jobs"
  for program in "${sanitized[@]}"; do
    filter="*"
    shards="$jobs"
    first=""
    for attempt in 1 2 3; do
      log="$root/build-asan/tests/$program.log"
      if run_sanitized "$program" "$filter" "$shards"; then
        [ -z "$first" ] || retried+=("$program (sanitized): ${first//:/ }")
        break
      fi
      failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$log" | sort -u | paste -sd: -)
      if [ -z "$failed" ] || grep -q "Sanitizer" "$log" || [ "$attempt" -eq 3 ] || [ "$retry" = 0 ]; then
        status=1
        if [ -n "$first" ]; then
          mended="$(comm -23 <(tr : '\n' <<<"$first" | sort) <(tr : '\n' <<<"$failed" | sort) | paste -sd' ' -)"
          [ -z "$mended" ] || retried+=("$program (sanitized): $mended")
        fi
        break
      fi
      [ -n "$first" ] || first="$failed"
      filter="$failed"
      shards=1
    done
  done
}

# The M-Bus codec's fuzz target (tests/fuzz): libFuzzer comes with clang only, so it has a build
# of its own with the packaged clang, then a short run over the captured telegrams (new finds go
# to a scratch folder, not into the seeds).
run_fuzz() {
  configure "$root/build-fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBRIMLET_SANITIZE=OFF \
    -DBRIMLET_TESTS=ON -DBRIMLET_BENCH=OFF
  cmake --build "$root/build-fuzz" --target fuzz_mbus -j "$jobs"
  fuzz_finds="$(mktemp -d)"
  if ! "$root/build-fuzz/tests/fuzz/fuzz_mbus" -runs=500 "$fuzz_finds" "$root/build-fuzz/tests/fuzz/seeds" \
      >"$root/build-fuzz/fuzz_mbus.log" 2>&1; then
    cat "$root/build-fuzz/fuzz_mbus.log"
    status=1
  elif ! grep -q '^Done 500 runs' "$root/build-fuzz/fuzz_mbus.log"; then
    cat "$root/build-fuzz/fuzz_mbus.log"
    echo "fuzz_mbus did not run its 500 inputs" >&2
    status=1
  fi
  rm -rf "$fuzz_finds"
}

if [ "$whole_sanitized" = 1 ]; then
  configure_sanitized
  # Every test program of the build (tests/CMakeLists.txt makes one per test folder): the
  # executables ninja links in tests/.
  mapfile -t programs < <(ninja -C "$root/build-asan" -t targets all |
    sed -n 's|^tests/\(test_[^/:]*\): CXX_EXECUTABLE_LINKER.*|\1|p' | sort -u)
  [ ${#programs[@]} -gt 0 ] || { echo "build-asan names no test program" >&2; exit 1; }
  sanitized_programs "${programs[@]}"
else
  run_plain
  programs=()
  for area in mbus dali; do
    if ls "$root"/tests/$area/*.cpp >/dev/null 2>&1; then programs+=("test_$area"); fi
  done
  if [ ${#programs[@]} -gt 0 ]; then
    configure_sanitized
    sanitized_programs "${programs[@]}"
  fi
  run_fuzz
fi

if [ ${#retried[@]} -gt 0 ]; then
  echo
  echo "Tests that passed only when run again (flaky: they depend on the machine's speed or on"
  echo "each other; mend them):"
  printf '  %s\n' "${retried[@]}"
fi
exit $status
