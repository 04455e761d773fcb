#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Started where no display can be opened, printer-test must not abort with Qt's advice to
# reinstall it: one line on standard error says so and points to the command line, status 1.
#   no_display_test.sh PROGRAM
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A display number no X server here listens on.
unused=""
for number in $(seq 4700 4799); do
    grep -q "/tmp/.X11-unix/X$number\$" /proc/net/unix || { unused=$number; break; }
done
[ -n "$unused" ] || { echo "no unused display number"; exit 1; }

status=0
# case: the environment it starts in (NAME=VALUE words; nothing set otherwise), and what the
# line must say besides the way out.
while IFS='|' read -r name environment reason; do
    result=0
    # shellcheck disable=SC2086 # the environment is words
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $environment \
        timeout 20 "$program" >"$work/out" 2>"$work/err" || result=$?
    problem=""
    [ "$result" = 1 ] || problem+=" status $result, not 1;"
    [ ! -s "$work/out" ] || problem+=" wrote to standard output;"
    [ "$(wc -l <"$work/err")" = 1 ] || problem+=" $(wc -l <"$work/err") lines on standard error, not one;"
    grep -q "$reason" "$work/err" || problem+=" does not say '$reason';"
    grep -q 'printer-test ACTION --port PORT, see printer-test --help$' "$work/err" ||
        problem+=" does not point to the command line;"
    if [ -n "$problem" ]; then
        echo "FAIL: $name:$problem"
        sed 's/^/  /' "$work/err"
        status=1
    fi
done <<EOF2
nothing set||no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)
an X display nobody serves|DISPLAY=:$unused|cannot open the window on the display (.*:$unused)
X11 asked for without a display|QT_QPA_PLATFORM=xcb|cannot open the window on the display (.*xcb
an empty DISPLAY|DISPLAY=|no display to open the window on
EOF2
exit "$status"
