#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that a fresh Debian 12 (the base system debootstrap installs) plus what
# scripts/install-deps.sh installs has every command that the scripts, test scripts, benchmarks
# and CMake test commands call: each command found is traced to the Debian package that holds it
# here, and that package must be in the base system or among what install-deps.sh's packages
# depend on. A command that no package holds (installed by hand) fails too.
#   script_commands_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
cd "$source_dir"
command -v dpkg-query >/dev/null 2>&1 && command -v apt-cache >/dev/null 2>&1 ||
    { echo "SKIP: not a Debian system"; exit 77; }

# The commands a shell script calls, read off its syntax tree (shfmt): the first word of each
# simple command that is a plain word, and the command that a wrapper runs (exec, command, env,
# nice, xargs, timeout). Text handed to sh -c is not looked into.
shell_commands() {
    shfmt --to-json <"$1" | jq -r '
        def word: if (.Parts | length) == 1 and .Parts[0].Type == "Lit" then .Parts[0].Value
                  else "" end;
        def past_options: until(length == 0 or (.[0] | startswith("-") | not); .[1:]);
        # env: -u NAME, NAME=VALUE, and words made of variables (an environment of words)
        def past_environment:
            until(length == 0 or (.[0] | startswith("-") or contains("=") or . == "" | not);
                  if .[0] == "-u" then .[2:] else .[1:] end);
        def commands:
            if length == 0 then empty
            elif .[0] | IN("exec", "command", "nice") then .[0], (.[1:] | past_options | commands)
            elif .[0] == "env" then .[0], (.[1:] | past_environment | commands)
            elif .[0] == "xargs" then .[0], (.[1:] | past_options | commands)
            elif .[0] == "timeout" then .[0], (.[1:] | past_options | .[1:] | commands)
            else .[0] end;
        [.. | objects | select(.Type == "FuncDecl") | .Name.Value] as $own
        | .. | objects | select(.Type == "CallExpr") | [.Args[]? | word] | commands
        | select(test("^[A-Za-z][A-Za-z0-9._+-]*$")) | select(IN($own[]) | not)'
}

# The programs a CMake file runs with COMMAND (sh -c texts are not looked into).
cmake_commands() {
    grep -ohE 'COMMAND [A-Za-z][A-Za-z0-9._+-]*' "$1" | cut -d' ' -f2 || true
}

scripts=$(find scripts tests bench .ci -type f \( -name '*.sh' -o -name run \) | sort)
cmake_files=$(find . -path ./build -prune -o -path './build*' -prune -o -name CMakeLists.txt -print)
declare -A seen_in=()
for file in $scripts; do
    words=$(shell_commands "$file") || { echo "FAIL: cannot read $file"; exit 1; }
    for word in $words; do seen_in[$word]+=" $file"; done
done
for file in $cmake_files; do
    for word in $(cmake_commands "$file"); do seen_in[$word]+=" $file"; done
done
# Names the build makes (targets, test programs) are not commands to install.
targets=$(grep -ohE 'add_executable\([A-Za-z0-9_.-]+' $cmake_files | cut -d'(' -f2)

# The base system: the packages of priority required and apt, with what they depend on; and
# install-deps.sh's packages with theirs.
closure() {
    apt-cache depends --installed --recurse --no-recommends --no-suggests --no-conflicts \
        --no-breaks --no-replaces --no-enhances "$@" 2>/dev/null | grep -v '^ ' | tr -d '<>'
}
base=$(dpkg-query -W -f='${Package} ${Priority}\n' | awk '$2 == "required" { print $1 }')
mapfile -t installed_by_us < <(bash scripts/install-deps.sh --list)
available=$(closure apt $base "${installed_by_us[@]}" | sort -u)

# The package that holds each command's file ("COMMAND PACKAGE" lines), through links and the
# /usr merge; dpkg-query is asked once, since each call reads its whole database.
owners() {
    local word path more candidates=()
    local -A path_of=()
    for word in "$@"; do
        path=$(type -P "$word") || continue
        path_of[$word]="$path $(readlink -f "$path") /bin/$word /sbin/$word /usr/sbin/$word"
        read -ra more <<<"${path_of[$word]}"
        candidates+=("${more[@]}")
    done
    ((${#candidates[@]})) || return 0
    local found
    found=$(dpkg-query -S "${candidates[@]}" 2>/dev/null | grep -v '^diversion by' || true)
    for word in "${!path_of[@]}"; do
        for path in ${path_of[$word]}; do
            package=$(awk -v p="$path" -F': ' '$2 == p { print $1; exit }' <<<"$found")
            [ -z "$package" ] || { echo "$word ${package%%,*}"; break; }
        done
    done
}

commands=()
for word in $(printf '%s\n' "${!seen_in[@]}" | sort); do
    case $(type -t "$word" || true) in builtin | keyword) continue ;; esac
    grep -qxF -- "$word" <<<"$targets" || commands+=("$word")
done
declare -A package_of=()
while read -r word package; do package_of[$word]=$package; done < <(owners "${commands[@]}")

status=0
for word in "${commands[@]}"; do
    where=$(tr ' ' '\n' <<<"${seen_in[$word]}" | sort -u | xargs)
    package=${package_of[$word]:-}
    if [ -z "$package" ]; then
        echo "FAIL: $word (called in $where) is not installed from any package here"
        status=1
    elif ! grep -qxF -- "${package%%:*}" <<<"$available"; then
        echo "FAIL: $word (called in $where) comes from $package, which install-deps.sh does not bring"
        status=1
    fi
done
echo "${#package_of[@]} of ${#commands[@]} commands traced to packages that a fresh system with install-deps.sh has"
exit "$status"
