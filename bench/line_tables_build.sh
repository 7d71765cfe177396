# The nolpgen that bench/instruction_pieces.sh and bench/profile.sh measure, sourced by
# both with the script's first argument: that program when one is given, otherwise the
# x87 Release build with line tables, built here. Sets `program` to its full path.
program=${1:-}
if [ -z "$program" ]; then
  # The same code as the Release build of whole_run.sh; -g only adds the line tables.
  folder=${NOLP_BENCH_BUILD:-$source_dir/build-bench}/x87-lines
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$source_dir" -B "$folder" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS=-g -DNOLP_BENCHMARKS=OFF >/dev/null
  cmake --build "$folder" --target nolpgen -j "${JOBS:-4}" >/dev/null
  program=$folder/nolpgen
fi
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
