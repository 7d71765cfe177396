#!/usr/bin/env bash
# The whole-run benchmark. Builds the program in Release four times, with g++ and with
# clang++, each in the x87 arithmetic and in the portable emulation, in folders of its
# own; then, in one sitting and taking turns, runs each build and the 256-byte write
# floor (dd writing the same 46,995,520 bytes in 256-byte writes) several times, each
# in a fresh temporary folder on one file system. Prints, for every build, the median
# time, its ratio to the floor's median and the median of the ratios to the floor run
# of the same round (the steadier figure on a busy machine; the x87 and portable
# builds of a compiler are set against each other the same way), the median user and
# system times and the peak resident memory; then the instructions of one whole run
# of each build under callgrind (in an empty folder of its own; callgrind shows the
# program a processor of at most AVX2, so these are the counts of the AVX2 forms);
# then the goals. Every run of the program must leave the right files, so a fast
# wrong run cannot pass.
#
#   bench/whole_run.sh                   builds the four forms, 11 rounds
#   RUNS=7 BENCH_DIR=/work bench/whole_run.sh
#   bench/whole_run.sh F1 F2 ...         no builds: each folder F holds a nolpgen
#                                        (named after the folder in the table)
#   INSTRUCTIONS=0 bench/whole_run.sh    without the counts under callgrind
#
# Needs GNU time (/usr/bin/time) and, for the counts, valgrind; each is installed with
# apt-get when missing and run as root.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-11}
build_root=${NOLP_BENCH_BUILD:-$source_dir/build-bench}
bench_dir=${BENCH_DIR:-${TMPDIR:-/tmp}}

source "$(dirname "${BASH_SOURCE[0]}")/../testing/published_figures.sh"
readonly floor_writes=183577  # 46,995,520 / 256, rounded up

if [ ! -x /usr/bin/time ]; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends time >/dev/null
  else
    echo "whole_run.sh: GNU time (/usr/bin/time) is missing: apt-get install time" >&2
    exit 1
  fi
fi

count_instructions=${INSTRUCTIONS:-1}
if [ "$count_instructions" != 0 ] && ! command -v valgrind >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends valgrind >/dev/null
  else
    echo "whole_run.sh: valgrind is missing (apt-get install valgrind); no instruction counts" >&2
    count_instructions=0
  fi
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

# Builds nolpgen in Release into $build_root/$1 with the extra CMake arguments after it.
build() {
  local folder=$build_root/$1
  shift
  cmake -S "$source_dir" -B "$folder" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DNOLP_BENCHMARKS=OFF "$@" >/dev/null
  cmake --build "$folder" --target nolpgen -j "${JOBS:-4}" >/dev/null
}

declare -A program
forms=()
if [ $# -gt 0 ]; then
  for folder in "$@"; do
    name=$(basename "$folder")
    [ -x "$folder/nolpgen" ] || { echo "whole_run.sh: no $folder/nolpgen" >&2; exit 1; }
    program[$name]=$(cd "$folder" && pwd)/nolpgen
    forms+=("$name")
  done
else
  echo "building Release: g++ and clang++, each x87 and portable ..."
  for compiler in g++ clang++; do
    short=${compiler%++}
    [ "$short" = g ] && short=gcc
    for arithmetic in x87 portable; do
      flag=OFF
      [ "$arithmetic" = portable ] && flag=ON
      build "$short-$arithmetic" -DCMAKE_CXX_COMPILER="$compiler" -DNOLP_PORTABLE_FLOAT=$flag
      program[$short-$arithmetic]=$build_root/$short-$arithmetic/nolpgen
      forms+=("$short-$arithmetic")
    done
  done
fi

sitting=$(mktemp -d "$bench_dir/nolp_bench.XXXXXX")
trap 'rm -rf "$sitting"' EXIT

now() { date +%s%N; }

# Runs "$@" in the folder $run_folder, timed; prints "milliseconds peak-RSS-KiB
# exit-status user-seconds system-seconds".
timed_run() {
  local started finished
  started=$(now)
  (cd "$run_folder" && /usr/bin/time -f "%M %x %U %S" -o "$sitting/time.txt" "$@" \
    >"$sitting/console.txt") || true
  finished=$(now)
  echo "$(((finished - started) / 1000000)) $(tail -1 "$sitting/time.txt")"
}

# A run of the program must write the known first file, every input byte and the
# console's 156 bytes.
check_files() {
  if [ "$2" != 0 ]; then
    echo "whole_run.sh: $1 ended with exit code $2" >&2
    exit 1
  fi
  local md5 bytes console
  md5=$(md5sum "$run_folder/nolp.i01" | cut -d' ' -f1)
  bytes=$(cat "$run_folder"/nolp.i?? | wc -c)
  console=$(wc -c <"$sitting/console.txt")
  if [ "$md5" != "$first_md5" ] || [ "$bytes" != "$input_bytes" ] || [ "$console" != "$console_bytes" ]; then
    echo "whole_run.sh: $1 wrote wrong files (MD5 $md5, $bytes input bytes, $console console bytes)" >&2
    exit 1
  fi
}

# Runs one of them in a fresh folder of its own and records its figures.
run_one() {
  local what=$1 ms kib status user system
  run_folder=$(mktemp -d "$sitting/run.XXXXXX")
  if [ "$what" = floor ]; then
    read -r ms kib status user system < <(timed_run dd if=/dev/zero of=F bs=256 \
      count=$floor_writes status=none)
  else
    read -r ms kib status user system < <(timed_run "${program[$what]}")
    check_files "$what" "$status"
  fi
  times[$what]+="$ms "
  rss[$what]+="$kib "
  users[$what]+="$user "
  systems[$what]+="$system "
  round_ms[$what]=$ms
  line+=" $what $ms"
  rm -rf "$run_folder"
}

# They take turns in an order that rotates from round to round, so that none always
# follows the same one (each run leaves the disk and the page cache busy for a
# moment after it).
declare -A times rss users systems round_ms ratios alike
everything=(floor "${forms[@]}")
echo "load before: $(uptime)"
for round in $(seq 1 "$runs"); do
  line="round $round (ms):"
  count=${#everything[@]}
  for ((k = 0; k < count; ++k)); do
    run_one "${everything[$(((round - 1 + k) % count))]}"
  done
  for what in "${forms[@]}"; do
    ratios[$what]+="$(awk -v a="${round_ms[$what]}" -v b="${round_ms[floor]}" \
      'BEGIN { printf "%.4f", a / b }') "
    # An x87 build against the portable build of its compiler, in the same round.
    portable=${what%-x87}-portable
    if [ "$what" != "$portable" ] && [ -n "${round_ms[$portable]:-}" ]; then
      alike[$what]+="$(awk -v a="${round_ms[$what]}" -v b="${round_ms[$portable]}" \
        'BEGIN { printf "%.4f", a / b }') "
    fi
  done
  echo "$line"
done
echo "load after:  $(uptime)"

# The instructions of one whole run of each build under callgrind, each in a fresh
# folder and checked like the timed runs.
declare -A instructions
if [ "$count_instructions" != 0 ]; then
  for what in "${forms[@]}"; do
    run_folder=$(mktemp -d "$sitting/count.XXXXXX")
    status=0
    (cd "$run_folder" && valgrind --tool=callgrind --callgrind-out-file="$sitting/callgrind.out" \
      "${program[$what]}" >"$sitting/console.txt" 2>"$sitting/callgrind.txt") || status=$?
    check_files "$what (callgrind)" "$status"
    instructions[$what]=$(awk '/Collected :/ { print $NF }' "$sitting/callgrind.txt")
    rm -rf "$run_folder"
  done
fi

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
maximum() { tr ' ' '\n' <<<"$1" | grep . | sort -g | tail -1; }

floor_ms=$(median "${times[floor]}")
{
  echo "floor $floor_ms $(median "${users[floor]}") $(median "${systems[floor]}") $(maximum "${rss[floor]}") 1"
  for what in "${forms[@]}"; do
    echo "$what $(median "${times[$what]}") $(median "${users[$what]}") $(median "${systems[$what]}") $(maximum "${rss[$what]}") $(median "${ratios[$what]}") ${instructions[$what]:-0} $(median "${alike[$what]:-0}")"
  done
} | awk -v runs="$runs" -v where="$bench_dir" -v floor="$floor_ms" '
  function verdict(ok) { return ok ? "met" : "NOT met" }
  {
    name[NR] = $1; ms[NR] = $2; user[NR] = $3; sys[NR] = $4; kib[NR] = $5; paired[NR] = $6
    counted[NR] = $7; pairedAlike[NR] = $8
    index_of[$1] = NR
  }
  END {
    printf "\nmedians of %d rounds, in %s\n", runs, where
    printf "  %-16s %8s %8s %9s %7s %7s %9s %14s\n", "", "time", "x floor", "paired x", "user", \
      "system", "peak RSS", "instructions"
    fast = 1; small = 1; alike = 1; few = 1; counts = 0
    for (i = 1; i <= NR; ++i) {
      shown = "-"
      if (i > 1 && counted[i] > 0) { shown = sprintf("%.3e", counted[i]); counts = 1 }
      printf "  %-16s %7.3fs %8.2f %9.2f %6.2fs %6.2fs %6.2f MiB %14s\n", name[i], ms[i] / 1000, \
        ms[i] / floor, paired[i], user[i], sys[i], kib[i] / 1024, shown
      if (i == 1) continue
      if (paired[i] > 2.0) fast = 0
      if (kib[i] > 4096) small = 0
      if (counted[i] > 1.0e9) few = 0
    }
    for (i = 2; i <= NR; ++i) {
      n = name[i]
      if (n !~ /-x87$/) continue
      p = n; sub(/-x87$/, "-portable", p)
      if (!(p in index_of)) continue
      r = ms[i] / ms[index_of[p]]
      printf "  %-24s %8.2f   paired %5.2f\n", n " / portable", r, pairedAlike[i]
      # The median of the ratios within each round: the steadier figure on a busy host.
      if (pairedAlike[i] > 1.1 || pairedAlike[i] < 1 / 1.1) alike = 0
    }
    printf "\ngoals: every build <= 2.0 x floor (paired): %s; peak RSS <= 4 MiB: %s; x87 and portable within 1.1 x (paired): %s", \
      verdict(fast), verdict(small), verdict(alike)
    if (counts) printf "; <= 1.0e9 instructions: %s", verdict(few)
    printf "\n"
  }'
