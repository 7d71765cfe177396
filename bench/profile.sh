#!/usr/bin/env bash
# A profile of one whole run, by piece of the program. Records the run with
# `perf record -g` in a fresh temporary folder and gives every sample to the first
# routine on its call chain, from the innermost outward, that belongs to a piece:
# the system calls count for their own piece (with the kernel's work under them),
# the small helpers that every piece calls (CheckPendingIo, memcpy) for their caller.
# The hot operations (draws, item writes, number reads) are inlined into the case
# writers and the judge, so a sample is first placed by the source file its
# instruction comes from (random.h, channel.h, textin_fast.h, ...), then by routine.
#
#   bench/profile.sh                  the x87 Release build, with debug information
#   bench/profile.sh path/to/nolpgen  any build (one without debug information is
#                                     placed by routine only)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/line_tables_build.sh" "${1:-}"

sitting=$(mktemp -d "${TMPDIR:-/tmp}/nolp_profile.XXXXXX")
trap 'rm -rf "$sitting"' EXIT
(cd "$sitting" && perf record -q -g -o perf.data "$program" >/dev/null 2>perf.log)

perf script -i "$sitting/perf.data" -F period,ip,sym,srcline 2>/dev/null | awk '
  # A frame is a line "address routine", then a line "  file:line" (or "??:0").
  function piece(sym, file) {
    if (sym ~ /^(__GI___libc_write|__libc_write|write|SysWriteFile)$/) return "write transfers (system)"
    if (sym ~ /^(__GI___libc_read|__libc_read|read|SysReadFile)$/) return "refill reads (system)"
    if (sym ~ /(fstat|^SysIsCharDevice$|^IsCharDevice$|^SysKindOf)/) return "device-kind checks (fstat)"
    if (sym ~ /^(__GI___libc_open64|__libc_open64|open64|__open64_nocancel|SysOpenFile|SysCloseFile|__close|close|__GI___close|flock|ftruncate64|ftruncate|OsOpen|OsClose)$/) return "opens, locks, closes"
    if (sym ~ /^(SortPoints|PointLess|OrderPoints|.*RadixSort|.*SortKeys|.*BucketSort)/) return "sort"
    if (sym ~ /^AllDistinct/) return "distinctness check"
    if (sym ~ /^CentrallySymmetric/) return "centring and pairing"
    if (file ~ /^random\.(h|cc)$/ || sym ~ /^(Random|RawDraw|Reseed|BelowOf)/) return "random draws"
    if (file ~ /^textin(_fast)?\.(h|cc)$/ || sym ~ /^(ReadSigned|ClassifyBuffer|.*TakeGroups|ReadUnsigned|LineEndAhead|SkipLine|FinishRead|RefillBuffer|OsRead|.*ReadNumber|SysRefill.*|.*ReadAhead.*)/) return "number reading"
    if (file ~ /^(channel|shorttext)\.(h|cc)$/ || sym ~ /^(WriteInteger|WriteChar|WriteShortText|WriteLineEnd|FinishWrite|DecimalDigits|DrainBuffer|OsWrite|.*PutBytes|.*WriteBlock|.*PadWithBlanks)/) return "formatting into channels"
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
  /^ *[0-9]+ *$/ { flush(); period = $1; found = ""; sym = ""; next }
  # The source line of the frame before it; the last file name of the path.
  /^  [^ ]*:[0-9]+$/ || /^  \?\?:/ {
    if (sym != "" && found == "") {
      file = $1
      sub(/:[0-9]+$/, "", file)
      sub(/.*\//, "", file)
      found = piece(sym, file)
    }
    sym = ""
    next
  }
  NF >= 2 && found == "" {
    if (sym != "") found = piece(sym, "")  # a frame without a source line
    if (found == "") { sym = $2; sub(/\+0x[0-9a-f]+$/, "", sym) }
    next
  }
  END {
    flush()
    # perf samples the CPU clock here, so a period is nanoseconds of processor time.
    for (p in shares) printf "%6.1f%%  %6.3f s  %s\n", 100 * shares[p] / total, shares[p] / 1e9, p
    printf "%6.1f%%  %6.3f s  %s\n", 100, total / 1e9, "in all (processor time)" > "/dev/stderr"
  }' 2>&1 | sort -rn
