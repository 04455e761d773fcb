#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The npos cross-check is skipped where npm could not install npos; its skip message must carry
# npm's own reason, which the install step keeps beside the modules, so that a reader can tell a
# network without the registry from a broken install.
#   npos_skip_test.sh NODE CROSSCHECK_SCRIPT
set -euo pipefail
node=$1
crosscheck=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/dump" "$work/npm/node_modules"
status=0
# case: npm's error output (empty: no log), what the skip message must say
while IFS='|' read -r name log expected; do
    rm -f "$work/npm/install-error.log"
    [ -z "$log" ] || printf '%b' "$log" >"$work/npm/install-error.log"
    result=0
    output=$("$node" "$crosscheck" "$work/dump" "$work/npm/node_modules" 2>&1) || result=$?
    if [ "$result" != 77 ] || [[ "$output" != *"$expected"* ]]; then
        echo "FAIL: $name: status $result, output: $output"
        status=1
    fi
done <<'EOF2'
registry unreachable|npm ERR! code ENOTFOUND\nnpm ERR! syscall getaddrinfo\nnpm ERR! network request to https://registry.example/npos failed, reason: getaddrinfo ENOTFOUND registry.example\n\nnpm ERR! A complete log of this run can be found in: /root/.npm/_logs/x.log\n|npm said: npm ERR! code ENOTFOUND / npm ERR! syscall getaddrinfo / npm ERR! network request to https://registry.example/npos failed, reason: getaddrinfo ENOTFOUND registry.example
newer npm|npm error code E404\nnpm error 404 Not Found - GET https://registry.example/npos\n|npm said: npm error code E404 / npm error 404 Not Found
no npm log|| (Cannot find module
EOF2
exit "$status"
