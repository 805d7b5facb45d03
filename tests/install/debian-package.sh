#!/usr/bin/env bash
# Builds the Debian package from a finished build folder, unpacks it into a temporary root and runs
# the unpacked program from there; the manual page renders without warnings and lintian reports no
# errors. Usage: debian-package.sh <build-folder>
set -euo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "debian-package: $*" >&2; exit 1; }

(cd "$build" && cpack --config CPackConfig.cmake -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
shopt -s nullglob
debs=("$work"/out/velmora_*_amd64.deb)
[[ ${#debs[@]} -eq 1 ]] || fail "expected one velmora_<version>_amd64.deb, found: ${debs[*]:-none}"
deb=${debs[0]}

# The dependencies come from the linked libraries.
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* && $depends == *libssl3* ]] || fail "dependencies not computed: $depends"

dpkg-deb -x "$deb" "$work/root"
program="$work/root/usr/bin/velmora"
[[ -L $program ]] || fail "usr/bin/velmora is not a link"
[[ -x $work/root/usr/lib/velmora/Velmora.app/Contents/Helpers/Corvane ]] || fail "the handoff tool is missing"
[[ -f $work/root/usr/share/bash-completion/completions/velmora ]] || fail "the bash completion is missing"

export ORAVI_SHOW_LANG=en XDG_CONFIG_HOME="$work/config"
"$program" --inspect --demo >"$work/inspect.txt" || fail "--inspect --demo failed"
"$build/Velmora.app/Contents/MacOS/velmora" --inspect --demo >"$work/inspect-built.txt"
cmp -s "$work/inspect.txt" "$work/inspect-built.txt" || fail "the unpacked program inspects differently"
"$program" --export --demo "$work/pkg" >"$work/export.txt" || fail "--export --demo failed"
[[ $(cat "$work/export.txt") == *" · 3 songs · "*" files · $work/pkg" ]] || fail "unexpected export line: $(cat "$work/export.txt")"
"$program" --verify "$work/pkg" >/dev/null || fail "the exported package does not verify"

warnings=$(MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/velmora.1.gz" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "the manual page renders with warnings: $warnings"

lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
if grep -q '^E:' "$work/lintian.txt"; then
  cat "$work/lintian.txt" >&2
  fail "lintian reports errors"
fi
cat "$work/lintian.txt"
echo "debian-package: $(basename "$deb") installs and runs"
