#!/bin/sh
# Instructions per decoded record with the trace off, counted by callgrind: a figure that does not
# depend on how busy the machine is. Usage: mbus_decode_instructions.sh <build dir> [passes]
set -eu
build="${1:-build}"
passes="${2:-200}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/cg" --collect-atstart=no \
    --toggle-collect='TMBusParser::ParseLongFrame*' \
    "$build/bench/bench_mbus_decode" --passes "$passes" >"$out/log" 2>&1
records="$(sed -n 's/^decoded \([0-9]*\) records.*/\1/p' "$out/log")"
instructions="$(callgrind_annotate "$out/cg" 2>/dev/null | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)"
echo "records decoded: $records"
echo "instructions: $instructions"
echo "instructions per record: $((instructions / records))"
