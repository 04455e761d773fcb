#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists the files of the source tree that a fresh clone holds plus uncommitted work: tracked and
# untracked files that no .gitignore excludes, relative to the top of the tree, each ended by a
# NUL. In a git work tree git answers; in a tree without .git (a source tarball) or without git
# installed, the .gitignore files are read here with git's rules for the patterns they use:
# blank lines and comments, `!` to take a file back, a leading or inner `/` to anchor a pattern
# to its folder, a trailing `/` for folders only, and the last matching pattern wins.
#   source-files.sh [--without-git]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

if [ "${1:-}" != "--without-git" ] && command -v git >/dev/null 2>&1 &&
    [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$top" ]; then
    exec git ls-files -z --cached --others --exclude-standard
fi

# One entry per pattern, in the order git weighs them.
rule_base=()
rule_glob=()
rule_negated=()
rule_folders_only=()
rule_anchored=()

read_ignore_file() {
    local base=$1 line negated folders_only anchored
    while IFS= read -r line || [ -n "$line" ]; do
        line=${line%$'\r'}
        [[ -z "$line" || "$line" == \#* ]] && continue
        negated=0 folders_only=0 anchored=0
        [[ "$line" == !* ]] && { negated=1; line=${line#!}; }
        [[ "$line" == */ ]] && { folders_only=1; line=${line%/}; }
        [[ "$line" == */* ]] && anchored=1
        line=${line#/}
        rule_base+=("$base") rule_glob+=("$line") rule_negated+=("$negated")
        rule_folders_only+=("$folders_only") rule_anchored+=("$anchored")
    done <"${base:-.}/.gitignore"
}

# Succeeds when PATH (relative to the top; IS_FOLDER 0 or 1) is excluded.
is_ignored() {
    local path=$1 is_folder=$2 ignored=0 i relative
    for i in "${!rule_glob[@]}"; do
        ((rule_folders_only[i] == 0 || is_folder == 1)) || continue
        relative=$path
        if [ -n "${rule_base[i]}" ]; then
            [[ "$path" == "${rule_base[i]}"/* ]] || continue
            relative=${path#"${rule_base[i]}"/}
        fi
        if ((rule_anchored[i] == 1)); then
            # A `*` stops at a `/`: the pattern and the path have as many.
            [[ "${rule_glob[i]}" == *"**"* ]] ||
                [ "${relative//[^\/]/}" = "${rule_glob[i]//[^\/]/}" ] || continue
        else
            relative=${relative##*/}
        fi
        # shellcheck disable=SC2053 # the pattern is a glob
        [[ "$relative" == ${rule_glob[i]} ]] && ignored=$((1 - rule_negated[i]))
    done
    ((ignored == 1))
}

walk() {
    local folder=$1 entry path
    [ ! -f "${folder:-.}/.gitignore" ] || read_ignore_file "$folder"
    for entry in "${folder:-.}"/*; do
        path=${folder:+$folder/}${entry##*/}
        [ "${entry##*/}" != ".git" ] || continue
        if [ -d "$entry" ] && [ ! -L "$entry" ]; then
            is_ignored "$path" 1 || walk "$path"
        else
            is_ignored "$path" 0 || printf '%s\0' "$path"
        fi
    done
}

shopt -s nullglob dotglob
walk ""
