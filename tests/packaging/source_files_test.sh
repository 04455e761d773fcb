#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The scripts list the source tree through scripts/source-files.sh, which reads .gitignore itself
# where there is no git repository (a source tarball). This checks, on a copy of the tree with
# build output, ignored files and new work added, that its listing without git is the one git
# gives, and that it still lists the sources once .git is gone.
#   source_files_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
command -v git >/dev/null 2>&1 || { echo "SKIP: git is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/tree
mkdir "$copy"
bash "$source_dir/scripts/source-files.sh" | tar -C "$source_dir" --null -T - -cf - | tar -C "$copy" -xf -
# What a working tree holds besides the sources: each path is either ignored or new work.
for path in build/a.o build-rel/bench/x build-asan/npm/node_modules/npos/index.js \
    debian/build/CMakeCache.txt debian/files debian/printer-test.substvars debian/printer-test/DEBIAN/control \
    shot.png tests/window/window.png docs/new-picture.png docs/sub/deeper.png \
    "tests/new test.cpp" notes.txt .hidden/file window/.new.h; do
    mkdir -p "$(dirname "$copy/$path")"
    echo x >"$copy/$path"
done
git -C "$copy" init -q
list() { bash "$copy/scripts/source-files.sh" "$@" | tr '\0' '\n' | LC_ALL=C sort; }
list >"$work/git.txt"
list --without-git >"$work/own.txt"
diff -u "$work/git.txt" "$work/own.txt" || { echo "FAIL: the listing without git differs from git's"; exit 1; }
grep -qx 'tests/new test.cpp' "$work/own.txt" || { echo "FAIL: new work is not listed"; exit 1; }

rm -rf "$copy/.git"
(cd "$copy" && bash scripts/source-files.sh | grep -zc '\.cpp$') >"$work/count.txt"
[ "$(cat "$work/count.txt")" -gt 0 ] || { echo "FAIL: no source file listed without .git"; exit 1; }
echo "$(wc -l <"$work/own.txt") files listed alike with and without git"
