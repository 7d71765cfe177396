#!/usr/bin/env bash
# The instructions of one whole run by piece of the program. Runs the program under
# callgrind in a fresh temporary folder and gives every instruction to a piece by
# the source file it comes from (the hot operations are inlined: random.h, channel.h,
# textin_fast.h, ...) and by routine. Callgrind shows the program a processor of at
# most AVX2, so these are the counts of the AVX2 forms (and the BMI2 draws).
#
#   bench/instruction_pieces.sh                  the x87 Release build with line tables
#   bench/instruction_pieces.sh path/to/nolpgen  any build with line tables (-g)
#
# Needs valgrind (apt-get install valgrind).
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/line_tables_build.sh" "${1:-}"

sitting=$(mktemp -d "${TMPDIR:-/tmp}/nolp_pieces.XXXXXX")
trap 'rm -rf "$sitting"' EXIT
mkdir "$sitting/run"
(cd "$sitting/run" && valgrind --tool=callgrind --callgrind-out-file="$sitting/callgrind.out" \
  "$program" >/dev/null 2>"$sitting/callgrind.txt")

callgrind_annotate --auto=no --inclusive=no --threshold=100 "$sitting/callgrind.out" 2>/dev/null | awk '
  # A line "count file:routine [object]"; the file is its last path component.
  /^ *[0-9,]+ .*:/ {
    n = $1; gsub(",", "", n)
    rest = $0; sub(/^ *[0-9,]+ +(\([^)]*\) +)?/, "", rest)
    file = rest; sub(/:.*/, "", file); sub(/.*\//, "", file)
    fn = rest; sub(/^[^:]*:/, "", fn)
    piece = "system calls, opens, closes and the rest"
    if (file ~ /^(random\.(h|cc)|draws.*)$/ || fn ~ /^(RandomBelow|BelowOfStates|Reseed|RawDraw|Draw(Random|Symmetric)Points)/) {
      piece = "draws"
    } else if (file ~ /^distinct/ || fn ~ /AllDistinct|SamePointIn/) {
      piece = "pair check"
    } else if ((file ~ /^(shorttext\.h|channel\.h|cases\.(h|cc)|coordtext.*|avx2?intrin\.h|emmintrin\.h)$/ && \
                fn ~ /Write(Random|Symmetric)Case|SixteenTexts|CoordinateTexts|CoordinateLine|MirrorPoints/) || \
               fn ~ /^(WriteIntegerInFull|WriteIntegerTextInFull|WriteCharInFull|\(anonymous namespace\)::PutBytes|WriteLineEnd|DecimalDigits)/) {
      piece = "formatting and the writers loops"
    } else if (file ~ /^textin/ || fn ~ /ReadSignedGroups|ReadGroupsInFull|Classify|ScanPlainBuffer|ListBitPlaces|ConvertNumbers|ConvertBounded|ConvertPlain|ReadNumber|TextToSigned|ParseNumberPrefix|LineEndAhead|SkipLine|ReadUnsigned|^JudgeTestFile/) {
      piece = "reading back (with the judge loop)"
    } else if (file ~ /^(judge\.cc|extremes.*|keys.*)$/ || fn ~ /PackKeys|PairsAgree|BucketStarts|HalvesPairUp|OrderPoints|CentrallySymmetric|CoordinatesSymmetric|CoordinateExtremes|BucketSort|SortKeys|RadixSort|SortPoints/) {
      piece = "ordering and deciding"
    }
    total[piece] += n; all += n
  }
  END {
    for (p in total) printf "%14.0f  %5.1f%%  %s\n", total[p], 100 * total[p] / all, p
    printf "%14.0f  100.0%%  in all\n", all > "/dev/stderr"
  }' 2>&1 | sort -rn
