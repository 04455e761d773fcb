#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the README's command-line examples as written, against this build: every line but the
# one that shows a failure's status must succeed.
#   readme_examples_test.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work" /tmp/receipt.bin' EXIT
# The block that follows the "## Command line" heading.
awk '/^## Command line/{found=1} found && /^```sh/{inside=1; next} inside && /^```/{exit}
     inside{print}' "$source_dir/README.md" | sed "s|\./build/|$build/|g" >"$work/examples.sh"
[ -s "$work/examples.sh" ] || { echo "no examples found in the README"; exit 1; }
cd "$work"
bash -e "$work/examples.sh" >"$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
grep -q '^status 1$' "$work/out.txt" || { echo "the failing example did not fail"; exit 1; }
grep -q '"result":"sent"' "$work/out.txt" || { echo "the JSON example sent nothing"; exit 1; }
echo "README examples ran"
