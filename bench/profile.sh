#!/usr/bin/env bash
# A profile of one whole run, by piece of the program. Records the run with
# `perf record -g` in a fresh temporary folder and gives every sample to the first
# routine on its call chain, from the innermost outward, that belongs to a piece:
# the system calls count for their own piece (with the kernel's work under them),
# the small helpers that every piece calls (CheckPendingIo, memcpy) for their caller.
#
#   bench/profile.sh                  the x87 Release build of whole_run.sh
#   bench/profile.sh path/to/nolpgen  any build
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-}
if [ -z "$program" ]; then
  folder=${NOLP_BENCH_BUILD:-$source_dir/build-bench}/x87
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$source_dir" -B "$folder" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DNOLP_BENCHMARKS=OFF >/dev/null
  cmake --build "$folder" --target nolpgen -j "$(nproc)" >/dev/null
  program=$folder/nolpgen
fi
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

sitting=$(mktemp -d "${TMPDIR:-/tmp}/nolp_profile.XXXXXX")
trap 'rm -rf "$sitting"' EXIT
(cd "$sitting" && perf record -q -g -o perf.data "$program" >/dev/null 2>perf.log)

perf script -i "$sitting/perf.data" -F period,ip,sym 2>/dev/null | awk '
  function piece(sym) {
    if (sym ~ /^(__GI___libc_write|__libc_write|write|SysWriteFile)$/) return "write transfers (system)"
    if (sym ~ /^(__GI___libc_read|__libc_read|read|SysReadFile)$/) return "refill reads (system)"
    if (sym ~ /(fstat|^SysIsCharDevice$|^IsCharDevice$|^SysKindOf)/) return "device-kind checks (fstat)"
    if (sym ~ /^(__GI___libc_open64|__libc_open64|open64|__open64_nocancel|SysOpenFile|SysCloseFile|__close|close|__GI___close|flock|ftruncate64|ftruncate|OsOpen|OsClose)$/) return "opens, locks, closes"
    if (sym ~ /^(Random|RawDraw|Reseed)/) return "random draws"
    if (sym ~ /^AllDistinct/) return "distinctness check"
    if (sym ~ /^(WriteInteger|WriteChar|WriteShortText|WriteLineEnd|FinishWrite|DecimalDigits|DrainBuffer|OsWrite|.*PutBytes|.*WriteBlock|.*PadWithBlanks|.*WriteDigits.*)$/) return "formatting into channels"
    if (sym ~ /^(ReadSigned|ReadUnsigned|LineEndAhead|SkipLine|FinishRead|RefillBuffer|OsRead|.*GatherNumber|.*SkipNumberBlanks|.*CollectToken|.*TakeChar|.*ReadCoordinate|.*ReadDecimalInPlace|SysRefill.*|.*ReadAhead.*)$/) return "number reading"
    if (sym ~ /^(SortPoints|PointLess)/) return "sort"
    if (sym ~ /^CentrallySymmetric/) return "centring and pairing"
    if (sym ~ /^(WriteSymmetricCase|WriteRandomCase)$/) return "case writers (own loops)"
    if (sym ~ /^(JudgeTestFile|GenerateTestSet)$/) return "judge and main program (own code)"
    return ""
  }
  function flush() {
    if (period == 0) return
    total += period
    shares[found == "" ? "process start, exit, page faults, other" : found] += period
    period = 0
  }
  /^ *[0-9]+ *$/ { flush(); period = $1; found = ""; next }
  NF >= 2 && found == "" { sym = $2; sub(/\+0x[0-9a-f]+$/, "", sym); found = piece(sym); next }
  END {
    flush()
    # perf samples the CPU clock here, so a period is nanoseconds of processor time.
    for (p in shares) printf "%6.1f%%  %6.3f s  %s\n", 100 * shares[p] / total, shares[p] / 1e9, p
    printf "%6.1f%%  %6.3f s  %s\n", 100, total / 1e9, "in all (processor time)" > "/dev/stderr"
  }' 2>&1 | sort -rn
