#!/usr/bin/env bash
# The whole-run benchmark. Builds the program in Release twice (the x87 arithmetic and
# the portable emulation) in folders of its own, then, in one sitting and taking turns,
# runs each form and the 256-byte write floor (dd writing the same 46,995,520 bytes in
# 256-byte writes) several times, each in a fresh temporary folder on one file system.
# Prints the medians, the ratios and the peak resident memory. Every run of the
# program must leave the right files, so a fast wrong run cannot pass.
#
#   bench/whole_run.sh            7 rounds, temporary folders under ${TMPDIR:-/tmp}
#   RUNS=11 BENCH_DIR=/work bench/whole_run.sh
#
# Needs GNU time (/usr/bin/time), installed with apt-get when missing and run as root.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-7}
build_root=${NOLP_BENCH_BUILD:-$source_dir/build-bench}
bench_dir=${BENCH_DIR:-${TMPDIR:-/tmp}}

readonly first_md5=13c4b20b8337f9fcacc79a4c9e50c443
readonly input_bytes=46995520
readonly floor_writes=183577  # 46,995,520 / 256, rounded up

if [ ! -x /usr/bin/time ]; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends time >/dev/null
  else
    echo "whole_run.sh: GNU time (/usr/bin/time) is missing: apt-get install time" >&2
    exit 1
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
  cmake --build "$folder" --target nolpgen -j "${JOBS:-6}" >/dev/null
}

echo "building Release: x87 and portable ..."
build x87 -DNOLP_PORTABLE_FLOAT=OFF
build portable -DNOLP_PORTABLE_FLOAT=ON

sitting=$(mktemp -d "$bench_dir/nolp_bench.XXXXXX")
trap 'rm -rf "$sitting"' EXIT

now() { date +%s%N; }

# Runs "$@" in the folder $run_folder, timed; prints "milliseconds peak-RSS-KiB
# exit-status".
timed_run() {
  local started finished
  started=$(now)
  (cd "$run_folder" && /usr/bin/time -v -o "$sitting/time.txt" "$@" >"$sitting/console.txt") || true
  finished=$(now)
  local rss status
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$sitting/time.txt")
  status=$(sed -n 's/.*Exit status: //p' "$sitting/time.txt")
  echo "$(((finished - started) / 1000000)) $rss $status"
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
  if [ "$md5" != "$first_md5" ] || [ "$bytes" != "$input_bytes" ] || [ "$console" != 156 ]; then
    echo "whole_run.sh: $1 wrote wrong files (MD5 $md5, $bytes input bytes, $console console bytes)" >&2
    exit 1
  fi
}

# Runs one of the three in a fresh folder of its own and records its time.
run_one() {
  local what=$1 ms kib status
  run_folder=$(mktemp -d "$sitting/run.XXXXXX")
  if [ "$what" = floor ]; then
    read -r ms kib status < <(timed_run dd if=/dev/zero of=F bs=256 count=$floor_writes status=none)
  else
    read -r ms kib status < <(timed_run "$build_root/$what/nolpgen")
    check_files "$what" "$status"
  fi
  times[$what]+="$ms "
  rss[$what]+="$kib "
  line+=" $what $ms ms"
  rm -rf "$run_folder"
}

# The three take turns in an order that rotates from round to round, so that none
# always follows the same one (each run leaves the disk and the page cache busy
# for a moment after it).
declare -A times rss
orders=("floor x87 portable" "x87 portable floor" "portable floor x87")
for round in $(seq 1 "$runs"); do
  line="round $round:"
  for what in ${orders[$(((round - 1) % 3))]}; do run_one "$what"; done
  echo "$line"
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
maximum() { tr ' ' '\n' <<<"$1" | grep . | sort -n | tail -1; }

floor_ms=$(median "${times[floor]}")
x87_ms=$(median "${times[x87]}")
portable_ms=$(median "${times[portable]}")

awk -v floor="$floor_ms" -v x87="$x87_ms" -v portable="$portable_ms" \
  -v rx87="$(maximum "${rss[x87]}")" -v rportable="$(maximum "${rss[portable]}")" \
  -v runs="$runs" -v where="$bench_dir" '
  function verdict(ok) { return ok ? "met" : "NOT met" }
  BEGIN {
    printf "\nmedians of %d runs each, in %s\n", runs, where
    printf "  %-34s %8.3f s\n", "256-byte write floor (dd)", floor / 1000
    printf "  %-34s %8.3f s  %5.2f x floor  peak RSS %.2f MiB\n", "whole run, x87", \
      x87 / 1000, x87 / floor, rx87 / 1024
    printf "  %-34s %8.3f s  %5.2f x floor  peak RSS %.2f MiB\n", "whole run, portable", \
      portable / 1000, portable / floor, rportable / 1024
    slower = x87 > portable ? x87 / portable : portable / x87
    printf "  %-34s %8.2f\n", "x87 / portable", x87 / portable
    printf "\ngoals: x87 run <= 1.8 x floor: %s; peak RSS <= 4 MiB: %s; forms within 1.3 x: %s\n", \
      verdict(x87 <= 1.8 * floor), verdict(rx87 <= 4096 && rportable <= 4096), \
      verdict(slower <= 1.3)
  }'
