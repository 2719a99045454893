#!/usr/bin/env bash
# Runs ctest with one persistent wineserver (run under xvfb-run by ./run-tests).
set -uo pipefail
cd "$1"; shift

# One wineserver for the whole run: each test process then starts in a
# fraction of a second. Start Wine's own background processes (services,
# desktop) now, with their output away from ctest's pipes: otherwise the first
# test program to start them lends them its pipe and ctest waits on it.
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine cmd /c exit >/dev/null 2>&1 </dev/null
# Wine's desktop process comes and goes with the programs that use it, and the
# program that starts it lends it its output. A window kept open for the whole
# run keeps one desktop, started here with its output away from ctest.
wine notepad >/dev/null 2>&1 </dev/null &
wine cmd /c exit >/dev/null 2>&1 </dev/null

ctest --output-on-failure -j"$(nproc)" "$@"
