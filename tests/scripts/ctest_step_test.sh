#!/usr/bin/env bash
# The test command's ctest step (scripts/ctest_step.sh) on build trees of tiny CMake projects: one
# without tests fails the step, with the line that says ctest found no test there; one whose only
# test passes lets it pass, so that the failure above is the step's own verdict.
set -Eeuo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/env.sh"
source "$here/../../scripts/ctest_step.sh"
retry=1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

tree_of() { # name cmake-lines -> the configured build tree of a project holding those lines
  mkdir -p "$work/$1"
  printf 'cmake_minimum_required(VERSION 3.25)\nproject(%s NONE)\n%s\n' "$1" "$2" >"$work/$1/CMakeLists.txt"
  cmake -S "$work/$1" -B "$work/$1/build" >/dev/null
  echo "$work/$1/build"
}

step() { # build-tree -> the step's status, its words in $work/said
  status=0
  retried=()
  ctest_step "$1" >"$work/said" 2>&1
  echo "$status"
}

no_tests="$(tree_of no_tests '')"
verdict="$(step "$no_tests")"
if [ "$verdict" != 1 ]; then
  echo "FAIL: the step passed on a build tree without tests; it said:"; cat "$work/said"; failures=1
elif ! grep -qxF "ctest found no test in $no_tests/: its tests are not configured there (BRIMLET_TESTS=ON adds them) or none was listed" "$work/said"; then
  echo "FAIL: the step failed on a build tree without tests without its line; it said:"; cat "$work/said"; failures=1
fi

one_test="$(tree_of one_test 'enable_testing()
add_test(NAME passes COMMAND ${CMAKE_COMMAND} -E true)')"
verdict="$(step "$one_test")"
if [ "$verdict" != 0 ]; then
  echo "FAIL: the step failed on a build tree whose only test passes; it said:"; cat "$work/said"; failures=1
fi

[ "$failures" = 0 ] && echo "the ctest step fails without tests and passes with a passing one"
exit "$failures"
