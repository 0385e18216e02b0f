#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (Qt's offscreen platform).
# Then builds the M-Bus codec tests and the DALI tests (with the bus monitor decoders' sweep over
# all their inputs) with AddressSanitizer and UBSan and runs them too, and runs the fuzz targets
# of the M-Bus codec, of the project file (both programs) and of the meter library briefly.
# "--sanitized" runs every test program, built with AddressSanitizer and UBSan, instead (and
# nothing else).
set -Eeuo pipefail
# Every step below checks what it relies on and says in its own line why it fails; should a
# command the steps do not check stop the script all the same, this line says which one it was.
trap 'rc=$?; echo "scripts/test.sh stopped at line $LINENO of ${BASH_SOURCE[0]##*/}: \"$BASH_COMMAND\" ended with status $rc" >&2' ERR
here="$(cd "$(dirname "$0")" && pwd)"
case "${1:-}" in
  "") whole_sanitized=0 ;;
  --sanitized) whole_sanitized=1 ;;
  *) echo "usage: $0 [--sanitized]" >&2; exit 2 ;;
esac
bash "$here/setup.sh"
source "$here/env.sh"
source "$here/ctest_step.sh"
export QT_QPA_PLATFORM=offscreen
status=0

# A test that fails is run again (at most twice) only as a last resort: every test that needed it
# is named at the end, so that a flaky test is seen and mended. BRIMLET_TEST_RETRY=0 turns the
# second chance off (a run under load that must pass as it is).
retry="${BRIMLET_TEST_RETRY:-1}"
retried=() # "what: tests" of each program or suite that passed only when run again

run_plain() { # builds build/ and runs its ctest tests
  configure "$root/build" -DBRIMLET_SANITIZE=OFF -DBRIMLET_TESTS=ON -DBRIMLET_BENCH=ON
  cmake --build "$root/build" -j "$jobs"
  ctest_step "$root/build"
}

# The sanitized build: build-asan, with AddressSanitizer and UBSan.
configure_sanitized() {
  configure "$root/build-asan" -DBRIMLET_SANITIZE=ON -DBRIMLET_TESTS=ON -DBRIMLET_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
}

# The test programs of a build tree (tests/CMakeLists.txt makes one per test folder): the
# executables ninja links in tests/, one a line.
test_programs_of() { # build-dir
  ninja -C "$1" -t targets all | sed -n 's|^tests/\(test_[^/:]*\): CXX_EXECUTABLE_LINKER.*|\1|p' | sort -u
}

# One program of build-asan in shards side by side, with one log for them all. Fails, saying why
# in a line of its own, when a shard fails, ends without its closing line, or no shard ran a test.
run_sanitized() { # program filter shards -> log in build-asan/tests/<program>.log
  local program="$1" filter="$2" shards="$3" dir="$root/build-asan/tests" shard pids=() rc=0 code
  rm -f "$dir/$program.log"
  if [ ! -x "$dir/$program" ]; then
    echo "$program (sanitized): build-asan/tests/$program is no program: the build left none" >&2
    return 1
  fi
  for ((shard = 0; shard < shards; shard++)); do
    (cd "$dir" && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
        UBSAN_OPTIONS=print_stacktrace=1 GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard" \
        ./"$program" --gtest_brief=1 --gtest_filter="$filter" || exit) >"$dir/$program.$shard.log" 2>&1 &
    pids+=($!)
  done
  local failed_shards=()
  for ((shard = 0; shard < shards; shard++)); do
    code=0
    wait "${pids[$shard]}" || code=$?
    [ "$code" -eq 0 ] || failed_shards+=("shard $shard ended with status $code")
  done
  for ((shard = 0; shard < shards; shard++)); do
    cat "$dir/$program.$shard.log" >>"$dir/$program.log"
    rm -f "$dir/$program.$shard.log"
  done
  cat "$dir/$program.log"
  # Every shard closes with "[==========] N tests from M test suites ran."; a program that ran no
  # test at all (a filter or a shard setting that matched nothing, a program without tests) has
  # not passed, nor has a shard that ended before its closing line (a crash, a sanitizer's stop).
  local ran closed
  closed=$(grep -c '^\[==========\] [0-9]* tests\? from .* ran\.' "$dir/$program.log" || true)
  ran=$(awk '/^\[==========\] [0-9]+ tests? from .* ran\./ { n += $2 } END { print n + 0 }' "$dir/$program.log")
  if [ ${#failed_shards[@]} -gt 0 ]; then
    echo "$program (sanitized): $(printf '%s\n' "${failed_shards[@]}" | paste -sd, - | sed 's/,/, /g')" >&2
    rc=1
  fi
  if [ "$closed" -lt "$shards" ]; then
    echo "$program (sanitized): $((shards - closed)) of its $shards shards ended before GoogleTest's closing line (a crash or a sanitizer's stop: see above)" >&2
    rc=1
  elif [ "$ran" -eq 0 ]; then
    echo "$program (sanitized) ran no test: it holds none that the filter \"$filter\" matches" >&2
    rc=1
  fi
  return $rc
}

# Builds the test programs given in build-asan and runs them there. As in the ctest run, a test
# that lost a race with its loopback peer is run again (only the failed ones, at most twice) before
# it counts as failed; a sanitizer report still fails. The first pass runs each program in one
# shard per core. Without a program to run the step fails.
sanitized_programs() { # test programs...
  local sanitized=("$@")
  if [ ${#sanitized[@]} -eq 0 ]; then
    echo "The sanitized step found no test program to run in build-asan" >&2
    status=1
    return 0
  fi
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
      failed=""
      if [ -f "$log" ]; then
        failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$log" | sort -u | paste -sd: -)
      fi
      if [ -z "$failed" ] || grep -q "Sanitizer" "$log" 2>/dev/null || [ "$attempt" -eq 3 ] || [ "$retry" = 0 ]; then
        status=1
        if grep -q "Sanitizer" "$log" 2>/dev/null; then
          echo "$program (sanitized): a sanitizer reported an error (see above)" >&2
        elif [ -n "$failed" ]; then
          echo "$program (sanitized): these tests failed: ${failed//:/ }" >&2
        fi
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

# The fuzz targets (tests/fuzz), in a build of their own with the packaged clang (libFuzzer comes
# with clang only) in which every unit carries libFuzzer's instrumentation and the sanitizers
# (BRIMLET_FUZZ): the M-Bus codec over the captured telegrams, the project file in both programs
# over one small saved project per family and a generated project of many converters (larger than
# three of the XML reader's 64 KiB blocks), and the meter library's reader and store over a maker's
# and a user's library. 500 inputs each, which may grow past the largest seed (-max_len), with the
# leak check on. The project and library targets first put every seed of theirs through their own
# round trip and stop when one fails it: a seed refused or saved to other bytes fails this step.
# New finds go to a scratch folder, not into the seeds.
fuzz_max_len=400000
fuzz_target() { # target seed-folder...
  local target="$1" log="$root/build-fuzz/$1.log" finds
  shift
  finds="$(mktemp -d)"
  # An input that fails is kept in build-fuzz (the default is the current folder).
  local flags=(-runs=500 -max_len="$fuzz_max_len" -detect_leaks=1 -artifact_prefix="$root/build-fuzz/$target-")
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$root/build-fuzz/tests/fuzz/$target" "${flags[@]}" "$finds" "$@" >"$log" 2>&1; then
    cat "$log"
    echo "$target failed on one of its own seeds or on an input, kept as build-fuzz/$target-<crash|leak|oom|timeout>-* (its log is above)" >&2
    status=1
  elif ! grep -q '^Done 500 runs' "$log"; then
    cat "$log"
    echo "$target did not run its 500 inputs" >&2
    status=1
  elif grep -q 'disabled leak detection' "$log"; then
    # libFuzzer gives the leak check up when memory grows from input to input without a leak
    # (a log that keeps every line, a cache that never forgets): a leak would then pass unseen.
    cat "$log"
    echo "$target ran with its leak check turned off: something grows from input to input (its log is above)" >&2
    status=1
  fi
  rm -rf "$finds"
}

run_fuzz() {
  local fuzz="$root/build-fuzz/tests/fuzz"
  configure "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DBRIMLET_SANITIZE=OFF -DBRIMLET_FUZZ=ON \
    -DBRIMLET_TESTS=ON -DBRIMLET_BENCH=OFF
  cmake --build "$root/build-fuzz" --target fuzz_mbus fuzz_project fuzz_library -j "$jobs"
  fuzz_target fuzz_mbus "$fuzz/seeds"
  fuzz_target fuzz_project "$root/tests/fuzz/project_seeds" "$fuzz/project_seeds_large"
  fuzz_target fuzz_library "$root/tests/fuzz/library_seeds"
}

if [ "$whole_sanitized" = 1 ]; then
  configure_sanitized
  mapfile -t programs < <(test_programs_of "$root/build-asan")
  sanitized_programs "${programs[@]}"
else
  run_plain
  # The M-Bus and DALI programs, as the build tree has them: a folder that lost its tests, or a
  # build that makes no program of them, fails this step rather than leaving it out.
  configure_sanitized
  mapfile -t built < <(test_programs_of "$root/build-asan")
  programs=()
  for area in mbus dali; do
    if printf '%s\n' "${built[@]}" | grep -qxF "test_$area"; then
      programs+=("test_$area")
    else
      echo "build-asan has no test program test_$area: tests/$area gives it none" >&2
      status=1
    fi
  done
  sanitized_programs "${programs[@]}"
  run_fuzz
fi

if [ ${#retried[@]} -gt 0 ]; then
  echo
  echo "Tests that passed only when run again (flaky: they depend on the machine's speed or on"
  echo "each other; mend them):"
  printf '  %s\n' "${retried[@]}"
fi
exit $status
