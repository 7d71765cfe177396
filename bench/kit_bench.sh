#!/usr/bin/env bash
# The kit's speed beside the program's. Builds nolpgen and nolpkit in Release in a
# folder of their own, writes the set once, then times side by side on this machine:
#   nolpgen                      one whole run, each in a fresh empty folder
#   nolpkit validate nolp.i*     all 48 input files
#   nolpkit check DIR            the whole set validated, judged again and compared
# and prints the medians and the ratios of the two kit commands to the run. The goal:
# each kit command at most half of one run of nolpgen. Then the sandbox's cost:
#   nolpkit run -j 1 PROGRAM     48 runs of a program that ends at once, per run
#
#   bench/kit_bench.sh             9 runs each, in ${TMPDIR:-/tmp}
#   RUNS=15 BENCH_DIR=/work bench/kit_bench.sh
#   HYPERFINE= bench/kit_bench.sh  the plain loop even where hyperfine is installed
#   SANDBOX_ONLY=1 NOLPKIT=path/nolpkit bench/kit_bench.sh   the sandbox's cost alone,
#                                  of that kit (nolpgen is still built, to write the set)
#   HACK_ONLY=1 NOLPKIT=path/nolpkit bench/kit_bench.sh      hack's figures alone
#   HACK_SECONDS=20 ...            the search's time for the cases a second (default 20)
#   CACHE_ONLY=1 NOLPKIT=path/nolpkit bench/kit_bench.sh     the cache's figures alone
# and the cache's: in a private XDG_CACHE_HOME, on the set with the supplementary tests,
# strength --extra cold (the cache empty), report --extra and export --extra --crlf warm
# after it (goal: each at most 3 s; --crlf packages the set's own bytes, so that its tests
# are strength's), export --extra --crlf --no-cache (its package must be the same bytes),
# export --extra (line feeds: tests of other bytes, so runs of their own) and again warm
# after itself, strength again with one
# solution of a copy of the catalogue changed by one byte (only its runs are made), and
# strength --extra --no-cache (the cold time); each command's standard output must be the
# same as the cold one's. And then nolpkit hack's: the cases judged a second for the
# accepted sort_pairs.cpp on the default -j (goal: 20,000), and a table of each wrong
# solution of the catalogue: the strategy that broke it, the counterexample's size as
# found and shrunk, the time to the first counterexample and the shrinking's.
#
# With hyperfine on PATH it does the timing (after a warm-up run of each); without it
# the three take turns in a plain loop. Every run must end as it should (nolpgen
# with the known first file, validate with 42, check with 0), so a fast wrong run
# cannot pass.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-9}
build=${NOLP_KIT_BENCH_BUILD:-$source_dir/build-kit-bench}
bench_dir=${BENCH_DIR:-${TMPDIR:-/tmp}}
hyperfine=${HYPERFINE-hyperfine}  # HYPERFINE= bench/kit_bench.sh: the plain loop
source "$(dirname "${BASH_SOURCE[0]}")/../testing/published_figures.sh"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
echo "building Release in $build ..."
cmake -S "$source_dir" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DNOLP_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target nolpgen nolpkit -j "${JOBS:-4}" >/dev/null
nolpgen=$build/nolpgen
nolpkit=${NOLPKIT:-$build/nolpkit}

sitting=$(mktemp -d "$bench_dir/nolp_kit_bench.XXXXXX")
trap 'rm -rf "$sitting"' EXIT
set_dir=$sitting/set
run_dir=$sitting/run
mkdir "$set_dir"
(cd "$set_dir" && "$nolpgen" >/dev/null)
if [ "$(md5sum <"$set_dir/nolp.i01" | cut -d' ' -f1)" != "$first_md5" ]; then
  echo "kit_bench.sh: nolpgen wrote a wrong nolp.i01" >&2
  exit 1
fi

# The sandbox's cost per run: 48 runs one after another of a program that ends at once,
# the median of the rounds divided by 48. The verdicts are WA; the exit status 1 says
# only that (any other is a fault).
sandbox_cost() {
  local program=$sitting/quick
  printf 'int main(void) { return 0; }\n' | cc -O2 -x c -o "$program" -
  local round ms all=""
  for round in $(seq 1 "$runs"); do
    local started finished
    started=$(date +%s%N)
    local status=0
    "$nolpkit" run -C "$set_dir" -j 1 --expect WA "$program" >/dev/null 2>&1 || status=$?
    finished=$(date +%s%N)
    if [ "$status" != 0 ]; then
      echo "kit_bench.sh: nolpkit run ended with $status" >&2
      exit 1
    fi
    all+="$(((finished - started) / 1000)) "
  done
  tr ' ' '\n' <<<"$all" | grep . | sort -n |
    awk -v runs="$runs" '{v[NR] = $1} END {
      printf "\nsandbox: nolpkit run -j 1 of a program that ends at once, median of %d rounds:\n", runs
      printf "  %-30s %9.1f ms\n", "per run (48 a round)", v[int((NR + 1) / 2)] / 48 / 1000 }'
}
# hack: cases a second on a right solution (no counterexample: the whole time is
# search), then a table of the first counterexample of each wrong solution of the
# catalogue (wrong_answer/, run_time_error/, time_limit_exceeded/), each hacked alone
# with --seconds 60: the strategy that found it, its size as found and shrunk (cases x
# points), the time to find it and the cases tried, the shrinking's time and runs. The
# load is printed beside it: the machine may be shared.
hack_figures() {
  local solutions=$source_dir/kit/trial/solutions line status rate
  echo
  echo "hack: load $(uptime | sed 's/.*load average: //')"
  echo "hack: nolpkit hack --seconds ${HACK_SECONDS:-20} accepted/sort_pairs.cpp, default -j:"
  status=0
  line=$("$nolpkit" hack --seconds "${HACK_SECONDS:-20}" -o "$sitting/hack.in" \
    "$solutions/accepted/sort_pairs.cpp") || status=$?
  if [ "$status" != 0 ]; then
    echo "kit_bench.sh: hack broke sort_pairs.cpp (exit $status): $line" >&2
    exit 1
  fi
  echo "  ${line#hack: }"
  rate=$(sed -n 's/.*(\([0-9,]*\) a second).*/\1/p' <<<"$line" | tr -d ,)
  awk -v rate="$rate" 'BEGIN { met = rate >= 20000 ? "met" : "NOT met"
    printf "  cases judged a second: %d (goal 20,000: %s)\n", rate, met }'
  echo "hack: the first counterexample of each wrong solution of the catalogue, --seconds 60:"
  printf '  %-24s %-12s %14s %14s %9s %9s %9s %7s\n' solution strategy "found (TxN)" \
    "shrunk (TxN)" "first, s" cases "shrink, s" runs
  local solution
  for solution in "$solutions"/wrong_answer/* "$solutions"/run_time_error/* \
    "$solutions"/time_limit_exceeded/*; do
    rm -f "$sitting/hack.in" "$sitting/hack.ans"
    status=0
    line=$("$nolpkit" hack --seconds 60 -o "$sitting/hack.in" "$solution") || status=$?
    if [ "$status" != 1 ]; then
      echo "kit_bench.sh: hack did not break $(basename "$solution") (exit $status)" >&2
      exit 1
    fi
    awk -v name="$(basename "$solution")" -v line="$line" '
      function size(text,   t, n) {  # "13 cases, 1,076 points" as 13x1076
        split(text, w, " "); t = w[1]; n = w[3]; gsub(/,/, "", n); return t "x" n }
      BEGIN {
        match(line, /counterexample by [a-z-]+/); by = substr(line, RSTART + 18, RLENGTH - 18)
        match(line, /by [a-z-]+, [^;]* shrunk to/); found = substr(line, RSTART, RLENGTH - 10)
        sub(/^by [a-z-]+, /, "", found)
        match(line, /shrunk to [^;]+/); shrunk = substr(line, RSTART + 10, RLENGTH - 10)
        match(line, /found in [0-9.]+ s/); first = substr(line, RSTART + 9, RLENGTH - 11)
        match(line, /\([0-9,]+ cases tried/); cases = substr(line, RSTART + 1, RLENGTH - 13)
        match(line, /shrunk in [0-9.]+ s/); shrink = substr(line, RSTART + 10, RLENGTH - 12)
        match(line, /\([0-9,]+ runs/); runs = substr(line, RSTART + 1, RLENGTH - 6)
        printf "  %-24s %-12s %14s %14s %9s %9s %9s %7s\n", name, by, size(found), size(shrunk),
          first, cases, shrink, runs }'
  done
  echo "hack: load $(uptime | sed 's/.*load average: //')"
}
# The cache's figures: one run of each command, in order, as a setter's loop makes them.
cache_figures() {
  local cache=$sitting/cache extra=$sitting/extra catalogue=$sitting/catalogue
  local -a kit=(env "XDG_CACHE_HOME=$cache" "$nolpkit")
  "$nolpkit" extra "$extra" >/dev/null
  cp -r "$source_dir/kit/trial/solutions" "$catalogue"
  echo
  echo "cache: one run of each, in this order, the cache in a private XDG_CACHE_HOME (empty at first);"
  echo "  load before: $(uptime | sed 's/.*load average: //')"
  # timed NAME EXPECTED_STATUS OUT COMMAND...: runs it, prints its time and the cache's line.
  timed() {
    local name=$1 expected=$2 out=$3 started finished status=0
    shift 3
    started=$(date +%s%N)
    "$@" >"$out" 2>"$sitting/cache.err" || status=$?
    finished=$(date +%s%N)
    if [ "$status" != "$expected" ]; then
      echo "kit_bench.sh: $name ended with $status" >&2
      cat "$sitting/cache.err" >&2
      exit 1
    fi
    local from
    from=$(grep -o '[0-9]* of [0-9]* results from the cache' "$sitting/cache.err" || true)
    awk -v name="$name" -v ms="$(((finished - started) / 1000000))" -v from="${from:-}" \
      'BEGIN { printf "  %-46s %7.2f s  %s\n", name, ms / 1000, from }'
  }
  timed "strength --extra, cold" 0 "$sitting/strength.cold" "${kit[@]}" strength -C "$set_dir" --extra "$extra"
  timed "report --extra, warm (goal <= 3 s)" 0 /dev/null "${kit[@]}" report "$sitting/report.html" -C "$set_dir" --extra "$extra"
  timed "export --extra --crlf, after (goal <= 3 s)" 0 /dev/null "${kit[@]}" export "$sitting/crlf" -C "$set_dir" --extra "$extra" --crlf
  timed "export --extra --crlf --no-cache" 0 /dev/null "${kit[@]}" export "$sitting/nocache" -C "$set_dir" --extra "$extra" --crlf --no-cache
  if ! diff -r "$sitting/crlf" "$sitting/nocache" >/dev/null; then
    echo "kit_bench.sh: the export from the cache differs from the one without it" >&2
    exit 1
  fi
  timed "export --extra, after (line feeds: other tests)" 0 /dev/null "${kit[@]}" export "$sitting/first" -C "$set_dir" --extra "$extra"
  timed "export --extra, warm (goal <= 3 s)" 0 /dev/null "${kit[@]}" export "$sitting/second" -C "$set_dir" --extra "$extra"
  if ! diff -r "$sitting/first" "$sitting/second" >/dev/null; then
    echo "kit_bench.sh: the warm export differs from the first" >&2
    exit 1
  fi
  timed "strength --extra, warm" 0 "$sitting/strength.warm" "${kit[@]}" strength -C "$set_dir" --extra "$extra"
  printf '\n' >>"$catalogue/wrong_answer/sort_by_x.cpp"
  timed "strength --extra, sort_by_x.cpp + 1 byte" 0 "$sitting/strength.changed" \
    env NOLPKIT_SOLUTIONS="$catalogue" "${kit[@]}" strength -C "$set_dir" --extra "$extra"
  timed "strength --extra --no-cache" 0 "$sitting/strength.measured" "${kit[@]}" strength -C "$set_dir" --extra "$extra" --no-cache
  echo "  load after: $(uptime | sed 's/.*load average: //')"
  local run
  for run in warm changed measured; do
    if ! cmp -s "$sitting/strength.cold" "$sitting/strength.$run"; then
      echo "kit_bench.sh: strength's output $run differs from the cold one's" >&2
      exit 1
    fi
  done
}
if [ -n "${CACHE_ONLY:-}" ]; then
  cache_figures
  exit 0
fi
if [ -n "${HACK_ONLY:-}" ]; then
  hack_figures
  exit 0
fi
if [ -n "${SANDBOX_ONLY:-}" ]; then
  sandbox_cost
  exit 0
fi

# The three commands. Each run of nolpgen goes to an empty folder, and before the
# next one (and once at the end) what it wrote is checked, outside the timing.
written_right="test \"\$(md5sum <'$run_dir/nolp.i01' | cut -d' ' -f1)\" = $first_md5"
fresh="if [ -e '$run_dir' ]; then $written_right; fi && rm -rf '$run_dir' && mkdir '$run_dir'"
generate="cd '$run_dir' && exec '$nolpgen' >/dev/null"
validate="'$nolpkit' validate '$set_dir'/nolp.i?? >/dev/null; test \$? = 42"
check="'$nolpkit' check '$set_dir' >/dev/null"

declare -A median_ms
if [ -n "$hyperfine" ] && command -v "$hyperfine" >/dev/null; then
  echo "timing with $("$hyperfine" --version), $runs runs each"
  "$hyperfine" --style basic --warmup 1 --runs "$runs" --export-csv "$sitting/times.csv" \
    --command-name nolpgen --prepare "$fresh" "$generate" \
    --command-name validate --prepare true "$validate" \
    --command-name check --prepare true "$check"
  # command,mean,stddev,median,user,system,min,max (seconds)
  while IFS=, read -r name _ _ median _; do
    median_ms[$name]=$(awk -v s="$median" 'BEGIN { printf "%.1f", s * 1000 }')
  done < <(tail -n +2 "$sitting/times.csv")
else
  echo "timing in a plain loop (no hyperfine on PATH), $runs rounds"
  declare -A times
  now() { date +%s%N; }
  for round in $(seq 1 "$runs"); do
    line="round $round:"
    for name in nolpgen validate check; do
      case $name in
        nolpgen) sh -c "$fresh" && command=$generate ;;
        validate) command=$validate ;;
        check) command=$check ;;
      esac
      started=$(now)
      if ! sh -c "$command"; then
        echo "kit_bench.sh: $name ended wrongly" >&2
        exit 1
      fi
      finished=$(now)
      ms=$(((finished - started) / 1000000))
      times[$name]+="$ms "
      line+=" $name $ms ms"
    done
    echo "$line"
  done
  for name in nolpgen validate check; do
    median_ms[$name]=$(tr ' ' '\n' <<<"${times[$name]}" | grep . | sort -n |
      awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
  done
fi

if ! sh -c "$written_right"; then
  echo "kit_bench.sh: nolpgen wrote a wrong nolp.i01" >&2
  exit 1
fi

awk -v gen="${median_ms[nolpgen]}" -v val="${median_ms[validate]}" -v chk="${median_ms[check]}" \
  -v runs="$runs" -v where="$bench_dir" '
  function verdict(ok) { return ok ? "met" : "NOT met" }
  BEGIN {
    printf "\nmedians of %d runs each, in %s\n", runs, where
    printf "  %-30s %9.1f ms\n", "nolpgen, one whole run", gen
    printf "  %-30s %9.1f ms  %5.2f x nolpgen\n", "nolpkit validate, 48 inputs", val, val / gen
    printf "  %-30s %9.1f ms  %5.2f x nolpgen\n", "nolpkit check, the set", chk, chk / gen
    printf "\ngoals: validate <= 0.5 x nolpgen: %s; check <= 0.5 x nolpgen: %s\n", \
      verdict(val <= 0.5 * gen), verdict(chk <= 0.5 * gen)
  }'
sandbox_cost
cache_figures
hack_figures
