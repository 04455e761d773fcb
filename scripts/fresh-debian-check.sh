#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the README's promise on a fresh Debian 12: makes a minimal root with debootstrap in
# ROOT_DIR (kept and reused by later runs; --fresh starts it anew), copies this tree into it
# without .git, and runs the README's two commands there as root in a chroot, word for word,
# timing each. The first ends by starting the window; here the window is started under Xvfb,
# checked to be mapped and closed from its Exit button (tests/window/exit_test.sh), so nothing
# waits for a person. Only proc, sysfs and a /dev of its own (null, zero, random, tty, a private
# pseudo-terminal instance; no device of this machine) are mounted, and all are unmounted at the
# end. Not run by CI: it downloads a Debian system and takes long (run as root, after
# scripts/install-deps.sh, which brings debootstrap).
#   fresh-debian-check.sh ROOT_DIR [--fresh] [--first-only]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=$(mkdir -p "$1" && cd "$1" && pwd)
shift
fresh=false
first_only=false
for option in "$@"; do
    case $option in
    --fresh) fresh=true ;;
    --first-only) first_only=true ;;
    *) echo "unknown option $option" >&2; exit 2 ;;
    esac
done
case "$root" in / | "$top" | "$top"/*) echo "ROOT_DIR must be a folder of its own outside the tree" >&2; exit 2 ;; esac
[ "$(id -u)" = 0 ] || { echo "run as root (debootstrap, chroot, mount)" >&2; exit 2; }

mounted=()
unmount_all() {
    local pid i
    # Anything still running in the root (an X server, a test) ends first.
    for pid in /proc/[0-9]*; do
        [ "$(readlink "$pid/root" 2>/dev/null)" != "$root" ] || kill -KILL "${pid#/proc/}" 2>/dev/null || true
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
    done
    mounted=()
}
trap unmount_all EXIT
mount_in_root() { # TYPE OPTIONS TARGET
    mkdir -p "$root/$3"
    mount -t "$1" -o "$2" "$1" "$root/$3"
    mounted+=("$root/$3")
}

if $fresh || [ ! -x "$root/usr/bin/apt-get" ]; then
    echo "== debootstrap --variant=minbase bookworm $root"
    rm -rf "${root:?}"/*
    started=$SECONDS
    debootstrap --variant=minbase bookworm "$root" >"$root.debootstrap.log" 2>&1 ||
        { tail -n 20 "$root.debootstrap.log"; exit 1; }
    echo "debootstrap: $((SECONDS - started)) s (log: $root.debootstrap.log)"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

mount_in_root proc nosuid,nodev,noexec proc
mount_in_root sysfs ro,nosuid,nodev,noexec sys
mount_in_root tmpfs mode=0755,nosuid dev
for node in "null c 1 3" "zero c 1 5" "full c 1 7" "random c 1 8" "urandom c 1 9" "tty c 5 0"; do
    read -r name kind major minor <<<"$node"
    mknod -m 0666 "$root/dev/$name" "$kind" "$major" "$minor"
done
ln -s /proc/self/fd "$root/dev/fd"
for i in 0 1 2; do ln -s "/proc/self/fd/$i" "$root/dev/$(echo stdin stdout stderr | cut -d' ' -f$((i + 1)))"; done
mount_in_root devpts newinstance,ptmxmode=0666,mode=0620,gid=5 dev/pts
ln -s pts/ptmx "$root/dev/ptmx"
mount_in_root tmpfs mode=1777,nosuid,nodev dev/shm

echo "== copying the tree (without .git) to $root/root/printer-test"
rm -rf "$root/root/printer-test"
mkdir -p "$root/root/printer-test"
bash "$top/scripts/source-files.sh" | tar -C "$top" --null -T - -cf - | tar -C "$root/root/printer-test" -xf -

# The README's commands: the first two ```sh blocks of the README.
readme_command() {
    awk -v n="$1" '/^```sh$/ { block++; next } /^```$/ { if (block == n) exit } block == n { print }' \
        "$root/root/printer-test/README.md"
}
first=$(readme_command 1)
second=$(readme_command 2)
[[ "$first" == *"&& ./build/printer-test" ]] || { echo "the README's first command does not end by starting the window: $first"; exit 1; }
# The window is started, checked and closed by the exit test instead of waiting for a person.
first_unattended="${first%./build/printer-test}bash tests/window/exit_test.sh ./build/printer-test"

in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /root/printer-test && $1"
}

status=0
run_timed() { # NAME COMMAND
    echo "== $1: $2"
    local started=$SECONDS result=0
    in_root "$2" >"$root.$1.log" 2>&1 || result=$?
    tail -n 40 "$root.$1.log"
    echo "$1: $((SECONDS - started)) s, status $result (log: $root.$1.log)"
    ((result == 0)) || status=1
}
run_timed first "$first_unattended"
$first_only || run_timed second "$second"
exit "$status"
