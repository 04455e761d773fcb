#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building, running and testing printer-test need on Debian 12 (run as root):
# every command that the scripts, tests and benchmarks call, and every library the build finds.
# It prints one line for what it installs; apt's and dpkg's output goes to a log that is shown
# only when the installation fails, and kept then.
#   install-deps.sh [--list]   (--list prints the packages and installs nothing)
set -euo pipefail
packages=(
    cmake ninja-build pkgconf g++ clang-14 libclang-rt-14-dev llvm-14 clang-format git
    qt6-base-dev libxkbcommon-dev libfontconfig-dev libxcb1-dev libicu-dev libgtest-dev libgmock-dev
    libbenchmark-dev
    libzint-dev libzxing-dev librsvg2-bin
    fonts-liberation fonts-dejavu-core fonts-noto-core fonts-cantarell fonts-vlgothic
    xvfb xauth xdotool x11-utils imagemagick hyperfine
    nodejs npm
    desktop-file-utils appstream dpkg-dev man-db libqt6svg6
    build-essential debhelper lintian debootstrap shfmt jq
)
if [ "${1:-}" = "--list" ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi
missing=()
for p in "${packages[@]}"; do
    # npm comes with some builds of nodejs and as a package of its own in Debian's.
    [ "$p" != npm ] || ! command -v npm >/dev/null 2>&1 || continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "install-deps: installing ${#missing[@]} packages: ${missing[*]}"
log=$(mktemp -t install-deps-XXXXXX.log)
started=$SECONDS
if ! { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o Dpkg::Use-Pty=0 "${missing[@]}"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "install-deps: apt-get failed; the end of its output is above, all of it in $log" >&2
    exit 1
fi
rm -f "$log"
echo "install-deps: done in $((SECONDS - started)) s"
