# The ctest step of the test command (scripts/test.sh), sourced by it, and by the test that runs
# the step on a build tree of its own (tests/scripts/ctest_step_test.sh). Uses jobs and retry as
# the test command sets them; on a failure sets status=1 and says why in a line of its own, and
# adds every suite that passed only when run again to retried.

# The single tests a ctest log names as failed: "ctest test<TAB>Suite.x Suite.y" per ctest test.
failed_in_ctest_log() { # LastTest.log
  awk '/^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; next }
       /^\[  FAILED  \] [^ ]+\.[^ ]/ { name = $4; sub(/,$/, "", name)
         if (!((test, name) in seen)) { seen[test, name] = 1; list[test] = list[test] " " name } }
       END { for (t in list) print t "\t" substr(list[t], 2) }' "$1"
}

# The ctest tests the last run in a build tree named as failed, one a line; nothing when it named
# none.
failed_in_ctest_run() { # Testing/Temporary folder of the build tree
  [ -f "$1/LastTestsFailed.log" ] || return 0
  sed 's/^[0-9]*://' "$1/LastTestsFailed.log" | sort -u
}

ctest_step() { # build-dir: runs its ctest tests
  local dir="$1"
  # Named as the lines below name it: build/ for the test command's own tree.
  local tree="${dir#"$root"/}/"
  # One ctest test per GoogleTest suite (tests/GtestSuites.cmake). A run that finds no test fails:
  # a build tree without its tests must not pass for a green run.
  local testing="$dir/Testing/Temporary"
  # The logs read below are this run's: an earlier run's list of failed tests must not stand in
  # for a run that never got to a test.
  rm -f "$testing/LastTestsFailed.log" "$testing/LastTest.log" "$testing/FirstRunTest.log"
  # ctest's own complaints (no test found, no test tree) are kept to quote them in the line that
  # says why the step failed; they are shown as they are too.
  local ctest_says="$dir/ctest-errors.log"
  local ctest_rc=0
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" 2>"$ctest_says" || ctest_rc=$?
  cat "$ctest_says" >&2
  [ "$ctest_rc" -ne 0 ] || return 0
  local first_failed
  first_failed="$(failed_in_ctest_run "$testing")"
  if [ -z "$first_failed" ]; then
    status=1
    local words
    words="$(grep -v '^Errors while running CTest' "$ctest_says" | paste -sd' ' - || true)"
    if grep -q 'No tests were found' "$ctest_says"; then
      echo "ctest found no test in $tree: its tests are not configured there (BRIMLET_TESTS=ON adds them) or none was listed" >&2
    else
      echo "ctest failed in $tree (status $ctest_rc) without naming a failed test: ${words:-it gave no reason}" >&2
    fi
    return 0
  fi
  local first_log="$testing/FirstRunTest.log"
  if [ -f "$testing/LastTest.log" ]; then cp "$testing/LastTest.log" "$first_log"; else : >"$first_log"; fi
  local passed=0 attempt
  if [ "$retry" != 0 ]; then
    for attempt in 2 3; do
      echo "Running the failed suites again (attempt $attempt of 3)"
      if ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" --rerun-failed; then
        passed=1
        break
      fi
    done
  fi
  local still_failed=""
  if [ "$passed" = 0 ]; then
    status=1
    # A run again that named nothing has shown nothing to pass: every suite failed as before.
    still_failed="$(failed_in_ctest_run "$testing")"
    [ -n "$still_failed" ] || still_failed="$first_failed"
    echo "ctest: these suites failed in $tree: $(paste -sd' ' - <<<"$still_failed")" >&2
  fi
  if [ "$retry" != 0 ]; then
    local names suite tests
    names="$(failed_in_ctest_log "$first_log")"
    while IFS= read -r suite; do
      [ -n "$suite" ] || continue
      if ! grep -qxF "$suite" <<<"$still_failed"; then
        tests="$(awk -F'\t' -v s="$suite" '$1 == s { print $2 }' <<<"$names")"
        retried+=("ctest $suite: ${tests:-(ended without a test verdict: crash or time-out)}")
      fi
    done <<<"$first_failed"
  fi
}
