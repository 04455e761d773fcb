#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything twice, and the Debian package once, and runs the whole suite headless:
#   build       g++, warnings as errors: printer-test and virtual-printer (the tests and the
#               benchmarks compile, warnings as errors too, in build-asan);
#   build/package  dpkg-buildpackage from a copy of the tree, lintian, hardening (check-package.sh);
#   build-asan  clang, AddressSanitizer + UndefinedBehaviorSanitizer, libFuzzer: the suite runs here.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== format"
bash scripts/source-files.sh | grep -z '\.\(cpp\|h\)$' | xargs -0 clang-format --dry-run --Werror

echo "== build (g++)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPT_WERROR=ON -DPT_TESTS=OFF >/dev/null
cmake --build build -j "$jobs"

echo "== package (dpkg-buildpackage from a copy of the tree, lintian, hardening)"
bash scripts/check-package.sh build/package

echo "== build (clang, sanitizers)"
CXX=clang++-14 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPT_SANITIZE=ON \
    -DPT_WERROR=ON -DPT_TESTS=ON >/dev/null
cmake --build build-asan -j "$jobs"

echo "== npos, the independent ESC/POS parser of the cross-check"
# npm's error output is kept beside the modules: the cross-check's skip message quotes it.
mkdir -p build-asan/npm
# (--silent would hide the error too.)
if npm install --loglevel=error --no-progress --no-audit --no-fund --prefix build-asan/npm \
    npos@0.1.19 >/dev/null 2>build-asan/npm/install-error.log; then
    rm -f build-asan/npm/install-error.log
else
    echo "npm could not install npos: the cross-check will be skipped; npm said:"
    grep -E '^npm (ERR!|error) ' build-asan/npm/install-error.log | grep -vE 'complete log|/_logs/' ||
        tail -n 5 build-asan/npm/install-error.log
fi

echo "== point-of-sale client libraries from npm that ask the virtual printer for its status"
mkdir -p build-asan/npm
npm install --silent --no-audit --no-fund --prefix build-asan/npm node-thermal-printer@4.6.1 \
    escpos@3.0.0-alpha.6 escpos-network@3.0.0-alpha.5 2>build-asan/npm/clients-install.log ||
    echo "npm could not install the clients: their tests will be skipped (see the log)"

echo "== receipt libraries from npm whose receipts (logo, barcodes, QR code) the previews are checked on"
npm install --silent --no-audit --no-fund --prefix build-asan/npm receiptline@4.0.4 \
    @point-of-sale/receipt-printer-encoder@4.0.1 2>build-asan/npm/receipts-install.log ||
    echo "npm could not install the receipt libraries: their tests will be skipped (see the log)"

echo "== tests (sanitizers)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The leak check names the library of each leak to match the suppressions below: without a
# symbolizer (a fresh Debian has none) it says so on standard error, which the tests that want
# a quiet start read as noise.
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
# Some tests run a program as another user (nobody), whose leak check reads the suppressions
# too: the tree may lie where only root can read (a clone in /root), so they are read from a
# copy that anyone may read.
suppressions=$(mktemp /tmp/printer-test-lsan-XXXXXX.supp)
trap 'rm -f "$suppressions"' EXIT
cp scripts/lsan.supp "$suppressions"
chmod 0644 "$suppressions"
export LSAN_OPTIONS=suppressions=$suppressions:print_suppressions=0
ctest --test-dir build-asan --output-on-failure -j "$jobs"
