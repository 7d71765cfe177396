#!/usr/bin/env bash
# package_test.sh BUILD VERSION CATALOGUE: makes the Debian package of the build folder
# BUILD with cpack, as a user does, and checks it: its files and their modes, against
# package_files.txt and the catalogue of solutions CATALOGUE of the source tree; its
# version, VERSION-1; Depends computed from the programs' libraries and the Recommends;
# the manual pages and the changelog as gzip -9n writes them; the programs' version and
# the completion they install; and, where lintian is installed, no error and no warning
# of lintian's.
set -euo pipefail
build=$1 version=$2 catalogue=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/out/nolpgen_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no one nolpgen_*.deb" >&2; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "nolpgen_${version}-1_${arch}.deb" ] || fail "named $(basename "$deb")"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

# The file list: the fixed part, then the catalogue as the source tree has it.
{
  grep -v '^#' "$here/package_files.txt"
  (cd "$catalogue" && find . -mindepth 1 -type d -printf 'drwxr-xr-x ./usr/share/nolpkit/solutions/%P/\n' \
    -o -type f -printf '-rw-r--r-- ./usr/share/nolpkit/solutions/%P\n')
} | sort -k2 >"$work/expected"
dpkg-deb -c "$deb" | awk '{ print $1, $6 }' | sort -k2 >"$work/listed"
diff -u "$work/expected" "$work/listed" || fail "the package's files differ from the list above"
dpkg-deb -c "$deb" | awk '$2 != "root/root"' | grep . && fail "files not owned by root"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Version)" = "${version}-1" ] || fail "Version: $(field Version)"
depends=$(field Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libssl3 libzip4; do
  [[ $depends == *"$library ("* ]] || fail "Depends names no $library"
done
[ "$(field Recommends)" = "bubblewrap, g++ | c++-compiler" ] || fail "Recommends: $(field Recommends)"

dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
# gzip -9n: no file name (flag bit 3), no time stamp (bytes 4 to 7), best compression (2).
for gz in share/man/man1/nolpgen.1.gz share/man/man1/nolpkit.1.gz share/doc/nolpgen/changelog.Debian.gz; do
  header=$(od -An -tu1 -N9 "$usr/$gz" | tr -s ' ')
  [ "$header" = " 31 139 8 0 0 0 0 0 2" ] || fail "$gz: gzip header$header, not gzip -9n's"
done
for page in nolpgen nolpkit; do
  gzip -dc "$usr/share/man/man1/$page.1.gz" | cmp -s - "$here/../man/$page.1" ||
    fail "$page.1.gz is not man/$page.1"
done
gzip -dc "$usr/share/doc/nolpgen/changelog.Debian.gz" | head -1 | grep -qF "nolpgen (${version}-1) " ||
  fail "the changelog's first entry is not of ${version}-1"

[ "$("$usr/bin/nolpkit" --version)" = "nolpkit $version" ] || fail "nolpkit --version: $("$usr/bin/nolpkit" --version)"
for program in nolpgen nolpkit; do
  shown=$(bash -c 'source "$1" && complete -p "$2"' - "$usr/share/bash-completion/completions/$program" "$program") ||
    fail "no bash completion of $program"
  [ "$shown" = "complete -F _${program} ${program}" ] || fail "bash completion of $program: $shown"
done
# What the installed completion is: nolpkit's own, printed from its table.
"$usr/bin/nolpkit" completion bash | cmp -s - "$usr/share/bash-completion/completions/nolpkit" ||
  fail "the installed bash completion is not what nolpkit completion bash prints"
"$usr/bin/nolpkit" completion zsh | cmp -s - "$usr/share/zsh/vendor-completions/_nolpkit" ||
  fail "the installed zsh completion is not what nolpkit completion zsh prints"

if command -v lintian >/dev/null 2>&1; then
  # lintian says, on standard error, that it runs as root; its verdicts are on standard output.
  lintian "$deb" >"$work/lintian" 2>"$work/lintian.err" || true
  echo "lintian: $(wc -l <"$work/lintian") tags"
  cat "$work/lintian"
  grep -E '^[EW]: ' "$work/lintian" >/dev/null && fail "lintian gives errors or warnings"
  grep -v 'root privileges' "$work/lintian.err" >&2 || true
else
  echo "lintian is not installed: its verdict not asked"
fi

[ "$failed" = 0 ] && echo "the package is as it should be"
exit "$failed"
