#!/usr/bin/env bash
# Builds nolpgen six ways (g++ Debug at -O0, g++ Release at -O3, clang++ Release, the
# portable arithmetic, AddressSanitizer with UBSan, the portable forms of every
# dispatcher in place of the AVX2 and BMI2 ones), runs each in a fresh folder, and
# checks that all six write the same 96 files and the same console bytes, and that
# they are the figures the README publishes.
#
#   testing/compare_builds.sh [WORK]      WORK: where the builds and runs go
#                                         (default: build-compare/ in the clone)
#   JOBS=n                                parallel compile jobs (default: nproc)
#   KEEP=1                                keep the written files of every run
#
# Exit 0 when all agree, 1 when a run fails or differs, 2 when a build fails.
set -euo pipefail
shopt -s nullglob

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:-$root/build-compare}" && cd "${1:-$root/build-compare}" && pwd)
jobs=${JOBS:-$(nproc)}

# The published figures. Each must also appear in the README, so the two cannot part.
source "$(dirname "${BASH_SOURCE[0]}")/published_figures.sh"

for figure in "$first_md5" "$input_bytes_shown" "$cases cases" "$yes_answers of them" "$console_bytes bytes"; do
  if ! tr '\n' ' ' <"$root/README.md" | grep -qF "$figure"; then
    echo "README.md no longer shows \"$figure\"" >&2
    exit 1
  fi
done

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
builds=(gcc-debug gcc-release clang-release portable sanitize portable-forms)
declare -A options=(
  [gcc-debug]="-DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Debug"
  [gcc-release]="-DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release"
  [clang-release]="-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release"
  [portable]="-DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release -DNOLP_PORTABLE_FLOAT=ON"
  [sanitize]="-DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo"
  [portable-forms]="-DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release -DNOLP_PORTABLE_FORMS=ON"
)

status=0
reference=
fail() {
  echo "$name: $1" >&2
  status=1
}

for name in "${builds[@]}"; do
  build="$work/$name"
  run="$work/run-$name"
  read -ra opts <<<"${options[$name]}"
  flags=()
  [ "$name" = sanitize ] && flags=("-DCMAKE_CXX_FLAGS=$sanitize")

  echo "== $name: ${options[$name]} ${flags[*]}"
  if ! cmake -S "$root" -B "$build" "${generator[@]}" "${opts[@]}" "${flags[@]}" \
      -DNOLP_BENCHMARKS=OFF >"$work/$name.configure.log" 2>&1 ||
     ! cmake --build "$build" --target nolpgen -j "$jobs" >"$work/$name.build.log" 2>&1; then
    echo "$name: the build failed; see $work/$name.*.log" >&2
    exit 2
  fi

  rm -rf "$run"
  mkdir -p "$run"
  start=$(date +%s.%N)
  code=0
  (cd "$run" && ASAN_OPTIONS=detect_leaks=0 "$build/nolpgen" >"$work/$name.console") || code=$?
  seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')

  # One line per written file, then the console, each with its digest.
  (cd "$run" && md5sum nolp.* 2>/dev/null) >"$work/$name.md5" || true
  md5sum <"$work/$name.console" | sed 's/-$/console/' >>"$work/$name.md5"

  # A run that stopped early may have left fewer files, or none: every count goes on.
  inputs=("$run"/nolp.i*)
  outputs=("$run"/nolp.o*)
  count=$(find "$run" -mindepth 1 | wc -l)
  bytes=$(cat /dev/null "${inputs[@]}" | wc -c)
  total=$(awk 'FNR == 1 { t += $1 } END { print t + 0 }' /dev/null "${inputs[@]}")
  answers=$(cat /dev/null "${outputs[@]}" | wc -l)
  yeses=$(cat /dev/null "${outputs[@]}" | grep -c '^YES' || true)
  console=$(wc -c <"$work/$name.console")
  first=$(md5sum 2>/dev/null <"$run/nolp.i01" | cut -d' ' -f1 || true)
  printf '%s: exit %s, %.2f s, %s files, i01 %s, %s input bytes, %s cases (%s answers), %s YES, %s console bytes\n' \
    "$name" "$code" "$seconds" "$count" "$first" "$bytes" "$total" "$answers" "$yeses" "$console"

  [ "$code" -eq 0 ] || fail "exit status $code, not 0"
  [ "$count" -eq 96 ] || fail "$count files, not 96"
  [ "$first" = "$first_md5" ] || fail "nolp.i01 has MD5 $first, not $first_md5"
  [ "$bytes" -eq "$input_bytes" ] || fail "$bytes input bytes, not $input_bytes"
  [ "$total" -eq "$cases" ] || fail "$total cases, not $cases"
  [ "$answers" -eq "$cases" ] || fail "$answers answer lines, not $cases"
  [ "$yeses" -eq "$yes_answers" ] || fail "$yeses YES, not $yes_answers"
  [ "$console" -eq "$console_bytes" ] || fail "$console console bytes, not $console_bytes"

  if [ -z "$reference" ]; then
    reference=$name
  elif ! diff "$work/$reference.md5" "$work/$name.md5" >"$work/$name.diff"; then
    fail "differs from $reference in: $(grep '^>' "$work/$name.diff" | awk '{print $3}' | paste -sd' ')"
  fi

  [ "${KEEP:-0}" = 1 ] || rm -rf "$run"
done

if [ "$status" -eq 0 ]; then
  echo "all ${#builds[@]} builds write the same 96 files and console bytes, as published"
fi
exit "$status"
