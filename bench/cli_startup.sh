#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A command-line cut to a pseudo-terminal, measured as a whole process from start to exit,
# against a bare QCoreApplication that parses the same arguments and exits (hyperfine).
#   bench/cli_startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-100}
link=$(mktemp -u /tmp/printer-test-bench-XXXXXX)
"$build/virtual-printer" --link "$link" >/dev/null 2>&1 &
printer=$!
trap 'kill $printer 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
hyperfine -N --warmup 10 --runs "$runs" \
    "$build/bench/bare_core cut --port $link" \
    "$build/printer-test cut --port $link"
