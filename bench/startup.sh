#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up of printer-test against a bare Qt window, side by side under one Xvfb: time from
# launch of printer-test itself (the launcher that hands the process to the window program) to
# the X server mapping the window, and resident memory once it is. Runs each N times (default 10),
# alternating, and prints the medians and their ratios. Then the launcher's own hop: the
# launcher handing over to a program that exits at once, against that program run directly
# (hyperfine).
#   bench/startup.sh [BUILD_DIR] [N]
set -euo pipefail
build=${1:-build}
runs=${2:-10}
if [ -z "${STARTUP_UNDER_XVFB:-}" ]; then
    STARTUP_UNDER_XVFB=1 exec "$(dirname "$0")/../scripts/with-xvfb.sh" --screen 1280x1024x24 bash "$0" "$build" "$runs"
fi

# Prints "milliseconds rss_kib" for one start of $1 whose window's title contains $2: the time
# from the start to the X server mapping the window (its MapNotify event, not a poll), and the
# resident memory once the first paint has settled.
measure() { "$build/bench/map_watch" "$1" "$2"; }

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# The X server may take a moment to answer after xvfb-run has started it.
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
: >/tmp/startup-bare.txt
: >/tmp/startup-pt.txt
for _ in $(seq "$runs"); do
    measure "$build/bench/bare_window" "Bare Qt Window" >>/tmp/startup-bare.txt
    measure "$build/printer-test" "Printer Test Program" >>/tmp/startup-pt.txt
done
bare_ms=$(cut -d' ' -f1 /tmp/startup-bare.txt | median)
bare_rss=$(cut -d' ' -f2 /tmp/startup-bare.txt | median)
pt_ms=$(cut -d' ' -f1 /tmp/startup-pt.txt | median)
pt_rss=$(cut -d' ' -f2 /tmp/startup-pt.txt | median)
echo "bare Qt window: ${bare_ms} ms to mapped, ${bare_rss} KiB resident (median of $runs)"
echo "printer-test:   ${pt_ms} ms to mapped, ${pt_rss} KiB resident (median of $runs)"
awk -v a="$pt_ms" -v b="$bare_ms" -v c="$pt_rss" -v d="$bare_rss" \
    'BEGIN {printf "ratios: time %.2f (limit 1.2), memory %.2f (limit 1.3)\n", a/b, c/d}'

# The hop: a copy of the launcher finds a stand-in window program beside it.
hop=$(mktemp -d)
trap 'rm -rf "$hop"' EXIT
cp "$build/printer-test" "$hop/printer-test"
ln -s "$(type -P true)" "$hop/printer-test-window"
hyperfine -N --warmup 20 --runs 300 --export-json "$hop/hop.json" "$(type -P true)" "$hop/printer-test" \
    >"$hop/hyperfine.log" 2>&1 || { cat "$hop/hyperfine.log"; exit 1; }
jq -r '.results | "launcher hop: \((.[1].median - .[0].median) * 1000 | . * 100 | round / 100) ms (median \(.[1].median * 1000 | . * 100 | round / 100) ms through the launcher, \(.[0].median * 1000 | . * 100 | round / 100) ms direct; limit 2 ms)"' "$hop/hop.json"
