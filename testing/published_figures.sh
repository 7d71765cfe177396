# The figures every run of nolpgen gives, as the README publishes them. Sourced by the
# scripts that run the program and check what it wrote: testing/compare_builds.sh,
# bench/whole_run.sh and bench/kit_bench.sh.
readonly first_md5=13c4b20b8337f9fcacc79a4c9e50c443  # of nolp.i01
readonly input_bytes=46995520
readonly input_bytes_shown=46,995,520
readonly cases=3656
readonly yes_answers=1494
readonly console_bytes=156
