#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the menu and a software centre present the program alike: the desktop entry's Name
# and Comment equal the AppStream name and summary, its Icon is the component id, and the
# AppStream launchable names the desktop entry; and the AppStream project licence is the one
# debian/copyright gives the whole tree.
#   desktop_metainfo_agree_test.sh DESKTOP_ENTRY METAINFO DEBIAN_COPYRIGHT
set -euo pipefail
desktop=$1
metainfo=$2
copyright=$3
entry() { sed -n "s/^$1=//p" "$desktop"; }
tag() { sed -n "s|^ *<$1[^>]*>\(.*\)</$1>\$|\1|p" "$metainfo" | head -n1; }

status=0
expect_equal() {
    [ "$2" = "$3" ] || { echo "$1 differ: '$2' != '$3'"; status=1; }
}
expect_equal "name" "$(entry Name)" "$(tag name)"
expect_equal "summary" "$(entry Comment)" "$(tag summary)"
expect_equal "icon" "$(entry Icon)" "$(tag id)"
expect_equal "desktop id" "$(basename "$desktop")" "$(tag launchable)"
expect_equal "licence" "$(tag project_license)" \
    "$(sed -n '/^Files: \*$/,/^$/s/^License: //p' "$copyright")"
[ -n "$(tag name)" ] && [ -n "$(tag summary)" ] || { echo "metainfo lacks a name or summary"; status=1; }
exit "$status"
