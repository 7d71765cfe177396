#!/usr/bin/env bash
# Compares one micro-benchmark program across builds, in turns. Each round runs the
# program of every build once (five repetitions, on one processor), the builds
# taking turns, and the least CPU time of each benchmark over all rounds is printed:
# on a shared host whose speed drifts from minute to minute, taking turns keeps the
# drift from favouring one build, and the least time is the one least disturbed.
#
#   bench/compare_micro.sh channel_bench BUILD_BEFORE BUILD_NOW
#   ROUNDS=10 CPU=3 FILTER='OrderPoints' bench/compare_micro.sh judge_bench B1 B2 B3
#
# Each BUILD is a build folder holding bench/PROGRAM (a Release build with the
# micro-benchmarks, as `cmake -S . -B B -DCMAKE_BUILD_TYPE=Release` makes it).
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: bench/compare_micro.sh PROGRAM BUILD..." >&2
  exit 2
fi
program=$1
shift
for build in "$@"; do
  [ -x "$build/bench/$program" ] || { echo "compare_micro.sh: no $build/bench/$program" >&2; exit 2; }
done

for round in $(seq 1 "${ROUNDS:-6}"); do
  for build in "$@"; do
    taskset -c "${CPU:-1}" "$build/bench/$program" --benchmark_filter="${FILTER:-.}" \
      --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null |
      awk -F, -v build="$build" 'NR > 1 && $1 !~ /_(mean|median|stddev|cv)"?$/ {
        gsub("\"", "", $1); print build, $1, $4 }'
  done
done | awk '
  { key = $2 " " $1; if (!(key in least) || $3 < least[key]) least[key] = $3 }
  END { for (key in least) { split(key, part, " "); printf "%-48s %-28s %12.0f ns\n", part[1], part[2], least[key] } }' |
  sort
