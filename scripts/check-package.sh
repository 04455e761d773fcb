#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package the way a user does (dpkg-buildpackage with Debian's hardening flags)
# from a copy of the work tree, then checks it: lintian without errors or warnings, hardened
# binaries, the files and computed dependencies, and that apt can install it. The source tree is
# never written to; everything lands in OUT_DIR (emptied first), and lintian's full report in
# OUT_DIR/lintian.log.
#   check-package.sh OUT_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
case "$out/" in "$top/"build*/*) ;; "$top"/*) echo "OUT_DIR must be outside the tree or under build*/"; exit 2 ;; esac
rm -rf "${out:?}"/*

# Fails unless every compilation in the build log ($1) ran with the optimisation, stack protector
# and _FORTIFY_SOURCE that Debian's hardening flags set: what fortify does to a program cannot be
# read off the binary alone (a call whose buffer size is unknown stays unchecked).
check_compile_flags() {
    local compiles flag missing
    compiles=$(grep -E '^\[[0-9]+/[0-9]+\] [^ ]*c\+\+ .* -c ' "$1" || true)
    [ -n "$compiles" ] || { echo "no compile command in $1 (built with DEB_BUILD_OPTIONS=terse?)"; return 1; }
    for flag in -O2 -fstack-protector-strong '-D_FORTIFY_SOURCE=[23]'; do
        missing=$(grep -cvE -- " $flag( |$)" <<<"$compiles" || true)
        ((missing == 0)) || { echo "$missing compilations lack $flag"; return 1; }
    done
    echo "all $(wc -l <<<"$compiles") compilations ran with -O2 -fstack-protector-strong -D_FORTIFY_SOURCE"
}

# Prints the hardening figures of one ELF program and fails unless it is a PIE, has full RELRO
# (GNU_RELRO and BIND_NOW) and calls the stack protector. Fortify is a figure: the checked
# functions it calls and the fortifiable ones it calls unchecked.
check_hardening() {
    local program=$1 dynamic imports
    dynamic=$(readelf -d "$program")
    imports=$(readelf --dyn-syms -W "$program" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')
    local -A found=(
        [pie]=$(grep -E '\(FLAGS_1\).* PIE' <<<"$dynamic" || true)
        [relro]=$(readelf -l -W "$program" | grep -oE '^ *GNU_RELRO' || true)
        [bindnow]=$(grep -E '\(FLAGS\).*BIND_NOW' <<<"$dynamic" || true)
        [stack_protector]=$(grep -x __stack_chk_fail <<<"$imports" || true)
    )
    echo "$program:"
    local feature
    for feature in pie relro bindnow stack_protector; do
        [ -n "${found[$feature]}" ] || { echo "  $feature: MISSING"; return 1; }
        echo "  $feature: $(tr -s ' \n' ' ' <<<"${found[$feature]}" | sed 's/^ //')"
    done
    local checked unchecked
    checked=$({ grep -E '^__.+_chk$' <<<"$imports" || true; } | { grep -vx __stack_chk_fail || true; } | sort | xargs)
    unchecked=$({ grep -xFf <(fortifiable_functions) <<<"$imports" || true; } | sort | xargs)
    echo "  fortify: checked: ${checked:-none}; fortifiable but unchecked: ${unchecked:-none}"
}

# The functions that have a checked __NAME_chk variant in the C library.
fortifiable_functions() {
    readelf --dyn-syms -W "$(gcc -print-file-name=libc.so.6)" |
        awk '{ sub(/@.*/, "", $8) } $8 ~ /^__.+_chk$/ { print substr($8, 3, length($8) - 6) }' |
        sort -u
}

# The copy holds what a fresh clone holds plus uncommitted work: tracked and untracked files
# that git does not ignore. dpkg-buildpackage writes its results into the copy's parent, OUT_DIR.
src=$out/printer-test
mkdir "$src"
bash "$top/scripts/source-files.sh" |
    tar -C "$top" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$src" -xf -

echo "-- dpkg-buildpackage -us -uc (source and binary; log: $out/build.log)"
started=$SECONDS
(cd "$src" && dpkg-buildpackage -us -uc -Jauto >"$out/build.log" 2>&1) ||
    { tail -n 40 "$out/build.log"; echo "dpkg-buildpackage failed"; exit 1; }
echo "built in $((SECONDS - started)) s"
# What the build says is for the maintainer to judge before anyone else has to.
if grep -nE 'CMake (Warning|Deprecation)|Could NOT find' "$out/build.log"; then
    echo "the package build is not quiet (above; $out/build.log)"
    exit 1
fi
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
changes=$out/printer-test_${version}_${arch}.changes
deb=$out/printer-test_${version}_${arch}.deb
ls -l "$out"/*.deb "$out"/*.dsc "$changes"

echo "-- lintian -EvIL +pedantic (fails on an error or a warning)"
status=0
# lintian leaves temporary files behind (mldbm-*); it gets a temporary folder of its own.
mkdir "$out/lintian-tmp"
TMPDIR=$out/lintian-tmp lintian -EvIL +pedantic --show-overrides --fail-on error,warning "$changes" \
    >"$out/lintian.log" 2>&1 || status=$?
rm -rf "$out/lintian-tmp"
grep -E '^[EWIPXO]: ' "$out/lintian.log" || echo "(no tags)"
((status == 0)) || { echo "lintian failed with status $status"; exit 1; }

echo "-- dpkg-deb -I $deb"
dpkg-deb -I "$deb"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 fonts-liberation; do
    grep -q "$needed" <<<"$depends" || { echo "Depends lacks $needed: $depends"; exit 1; }
done
echo "-- dpkg-deb -c $deb"
contents=$(dpkg-deb -c "$deb")
echo "$contents"
for file in ./usr/bin/printer-test ./usr/bin/virtual-printer \
    ./usr/libexec/printer-test/printer-test-window ./usr/libexec/printer-test/printer-test-cli \
    ./usr/share/applications/net.printertest.PrinterTest.desktop \
    ./usr/share/metainfo/net.printertest.PrinterTest.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/net.printertest.PrinterTest.svg \
    ./usr/share/man/man1/printer-test.1.gz ./usr/share/man/man1/virtual-printer.1.gz \
    ./usr/share/doc/printer-test/copyright ./usr/share/doc/printer-test/changelog.gz; do
    grep -q " $file\$" <<<"$contents" || { echo "missing from the package: $file"; exit 1; }
done

echo "-- hardening: the compilations, then the packaged binaries (readelf)"
check_compile_flags "$out/build.log"
dpkg-deb -x "$deb" "$out/root"
for program in usr/bin/printer-test usr/bin/virtual-printer \
    usr/libexec/printer-test/printer-test-window usr/libexec/printer-test/printer-test-cli; do
    check_hardening "$out/root/$program"
done

echo "-- apt-get install --simulate"
apt-get install --simulate "$deb" | tail -n 2
echo "package ok"
