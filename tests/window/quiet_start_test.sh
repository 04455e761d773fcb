#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real program under Xvfb without XDG_RUNTIME_DIR, as root on a console or over ssh
# does, with TMPDIR a folder of this test's own: the window appears with nothing on standard
# error, its icon follows, and the private runtime folder it provides is safe. A folder there that
# is not this user's own, or a link, is left as it is.
#   quiet_start_test.sh PROGRAM
set -euo pipefail
if [ -z "${QUIET_START_UNDER_XVFB:-}" ]; then
    QUIET_START_UNDER_XVFB=1 exec "$(dirname "$0")/../../scripts/with-xvfb.sh" bash "$0" "$@"
fi
program=$1
unset QT_QPA_PLATFORM XDG_RUNTIME_DIR
work=$(mktemp -d)
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
user=$(id -un)

# Starts the program with TMPDIR=$1, waits for its window and its icon (at most 10 s each),
# closes it; fails on any line on standard error.
start_and_close() {
    local window="" icon=""
    TMPDIR=$1 "$program" >/dev/null 2>"$work/err" &
    pid=$!
    for _ in $(seq 1000); do
        window=$(xdotool search --onlyvisible --name '^Printer Test Program V1\.01$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
        sleep 0.01
    done
    [ -n "$window" ] || { echo "no window"; return 1; }
    for _ in $(seq 1000); do
        icon=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -v 'not found' || true)
        [ -n "$icon" ] && break
        sleep 0.01
    done
    kill "$pid"
    wait "$pid" || true
    pid=""
    [ -n "$icon" ] || { echo "the window has no icon"; return 1; }
    [ ! -s "$work/err" ] || { echo "standard error: $(cat "$work/err")"; return 1; }
}

mode() { stat -c '%a %U' "$1"; }

status=0
fail() { echo "FAIL: $*"; status=1; }

# No folder yet: it is made, mode 0700, and the start is quiet.
mkdir "$work/fresh"
start_and_close "$work/fresh" || fail "fresh TMPDIR"
[ "$(mode "$work/fresh/runtime-$user")" = "700 $user" ] ||
    fail "runtime folder: $(mode "$work/fresh/runtime-$user" 2>&1)"

# This user's folder, open to others: closed to 0700.
mkdir -p "$work/open/runtime-$user"
chmod 0755 "$work/open/runtime-$user"
start_and_close "$work/open" || fail "own folder open to others"
[ "$(mode "$work/open/runtime-$user")" = "700 $user" ] || fail "own folder left $(mode "$work/open/runtime-$user")"

# A link to another folder, and (as root) a folder another user owns: neither is taken or
# changed, whatever Qt then says.
mkdir -p "$work/linked/elsewhere"
chmod 0755 "$work/linked/elsewhere"
ln -s "$work/linked/elsewhere" "$work/linked/runtime-$user"
start_and_close "$work/linked" >/dev/null || true
[ "$(mode "$work/linked/elsewhere")" = "755 $user" ] || fail "the link's target was changed"
if [ "$(id -u)" = 0 ]; then
    mkdir -p "$work/foreign/runtime-$user"
    chmod 0755 "$work/foreign/runtime-$user"
    chown nobody "$work/foreign/runtime-$user"
    start_and_close "$work/foreign" >/dev/null || true
    [ "$(mode "$work/foreign/runtime-$user")" = "755 nobody" ] || fail "another user's folder was changed"
fi
exit "$status"
