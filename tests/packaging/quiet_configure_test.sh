#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures the source tree as the README's first command does and as the test suite does,
# each into a fresh folder, and fails on anything a newcomer would have to judge: a package
# CMake could not find, a CMake warning.
#   quiet_configure_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
while read -r name options; do
    # shellcheck disable=SC2086 # the options are words
    cmake -S "$source_dir" -B "$work/$name" -G Ninja $options >"$work/$name.log" 2>&1 ||
        { cat "$work/$name.log"; echo "FAIL: configuring ($name) failed"; status=1; continue; }
    if grep -nE 'Could NOT find|CMake (Warning|Deprecation)|^WARNING' "$work/$name.log"; then
        echo "FAIL: configuring ($name: $options) is not quiet"
        status=1
    fi
done <<'EOF'
program -DCMAKE_BUILD_TYPE=Release -DPT_TESTS=OFF
suite -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPT_WERROR=ON -DPT_TESTS=ON
EOF
exit "$status"
