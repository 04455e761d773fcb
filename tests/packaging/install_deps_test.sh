#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs scripts/install-deps.sh against stand-ins for apt-get and dpkg-query (nothing is
# installed) and checks what a newcomer sees: a line or two when it installs, nothing when all is
# there, and apt's own error with a failing status when apt fails.
#   install_deps_test.sh SOURCE_DIR
set -euo pipefail
script=$1/scripts/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
echo "$*" >>"$FAKE_CALLS"
for i in 1 2 3 4 5 6 7 8; do echo "Selecting previously unselected package noise$i."; done
echo "debconf: delaying package configuration, since apt-utils is not installed" >&2
case "$1:$FAKE_APT" in
update:fail-update) echo "E: The repository 'http://mirror.invalid bookworm Release' does not have a Release file." >&2; exit 100 ;;
install:fail-install) echo "E: Unable to locate package qt6-base-dev" >&2; exit 100 ;;
esac
for i in 1 2 3 4 5 6 7 8; do echo "Setting up noise$i (1.0) ..."; done
EOF
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
[ "$FAKE_INSTALLED" = all ] && printf 'install ok installed'
exit 0
EOF
chmod +x "$work/bin/apt-get" "$work/bin/dpkg-query"

status=0
# case: what is installed, how apt-get behaves, the exit status, the lines expected on
# standard output and standard error (extended regular expressions, in order), apt-get calls.
while IFS='|' read -r name installed apt expected_status out_pattern err_pattern calls; do
    : >"$work/calls"
    actual_status=0
    # TMPDIR: the log a failure keeps stays in this test's folder.
    PATH=$work/bin:$PATH TMPDIR=$work FAKE_CALLS=$work/calls FAKE_INSTALLED=$installed FAKE_APT=$apt \
        bash "$script" >"$work/out" 2>"$work/err" || actual_status=$?
    problem=""
    [ "$actual_status" = "$expected_status" ] || problem+=" status $actual_status, not $expected_status;"
    [ "$(wc -l <"$work/calls")" = "$calls" ] || problem+=" apt-get ran $(wc -l <"$work/calls") times, not $calls;"
    [[ "$(tr '\n' '~' <"$work/out")" =~ ^${out_pattern}$ ]] || problem+=" standard output unexpected;"
    [[ "$(tr '\n' '~' <"$work/err")" =~ ^${err_pattern}$ ]] || problem+=" standard error unexpected;"
    if grep -q 'noise' "$work/out"; then problem+=" apt's progress reached standard output;"; fi
    # A failure keeps its log (one), a success none.
    kept=$(find "$work" -maxdepth 1 -name 'install-deps-*.log' | wc -l)
    [ "$kept" = "$expected_status" ] || problem+=" $kept logs kept;"
    rm -f "$work"/install-deps-*.log
    if [ -n "$problem" ]; then
        echo "FAIL: $name:$problem"
        sed 's/^/  out: /' "$work/out"
        sed 's/^/  err: /' "$work/err"
        status=1
    fi
done <<'EOF'
all installed|all|ok|0|||0
installs quietly|none|ok|0|install-deps: installing [0-9]+ packages: cmake .*~install-deps: done in [0-9]+ s~||2
install fails|none|fail-install|1|install-deps: installing [0-9]+ packages: .*~|.*E: Unable to locate package qt6-base-dev~install-deps: apt-get failed.*~|2
update fails|none|fail-update|1|install-deps: installing [0-9]+ packages: .*~|.*E: The repository .* does not have a Release file.~install-deps: apt-get failed.*~|1
EOF
exit "$status"
