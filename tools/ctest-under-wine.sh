#!/usr/bin/env bash
# Runs ctest with one persistent wineserver (run under xvfb-run by ./run-tests).
set -uo pipefail
cd "$1"; shift
BUILD_DIR="$(pwd)"

# A serial line for the link tests: a pseudo-terminal pair whose two ends are
# COM21 (the IDE's side) and COM22 (the simulated board's side) in the test
# prefix. The pair outlives repeated opens and closes of either end.
SERIAL_DIR="$BUILD_DIR/serial"
SOCAT_PID=""
start_serial_pair() {
    command -v socat >/dev/null || { echo "vireon: socat missing: serial tests will fail" >&2; return; }
    mkdir -p "$SERIAL_DIR"
    rm -f "$SERIAL_DIR/ide" "$SERIAL_DIR/board"
    socat pty,raw,echo=0,link="$SERIAL_DIR/ide" pty,raw,echo=0,link="$SERIAL_DIR/board" >/dev/null 2>&1 &
    SOCAT_PID=$!
    local tries
    for tries in $(seq 50); do
        [ -e "$SERIAL_DIR/ide" ] && [ -e "$SERIAL_DIR/board" ] && break
        sleep 0.1
    done
    mkdir -p "$WINEPREFIX/dosdevices"
    ln -sfn "$SERIAL_DIR/ide" "$WINEPREFIX/dosdevices/com21"
    ln -sfn "$SERIAL_DIR/board" "$WINEPREFIX/dosdevices/com22"
    export VIREON_SERIAL_PORTS="21 22"
}
stop_serial_pair() {
    if [ -n "$SOCAT_PID" ]; then
        kill "$SOCAT_PID" 2>/dev/null || true
        wait "$SOCAT_PID" 2>/dev/null || true
    fi
}
start_serial_pair

# One wineserver for the whole run: each test process then starts in a
# fraction of a second. Start Wine's own background processes (services,
# desktop) now, with their output away from ctest's pipes: otherwise the first
# test program to start them lends them its pipe and ctest waits on it.
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true; stop_serial_pair' EXIT
# On a bare X server (Xvfb, no window manager) Wine waits up to 2 s each time
# a managed top-level window is hidden: the busy box alone, hidden at every
# stage of a compile, made each F5 of a test some 14 s of waiting. The test
# programs get unmanaged windows, as ./vireon gives the IDE; under a window
# manager they stay managed. The IDE itself is left as it is: the tests that
# start it as a program of their own check the frame a user's first start
# gets, and the session test sets its windows itself.
unmanaged_test_programs() {
    local value='"Managed"="N"'
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && value='"Managed"=-'
    local reg_file="$BUILD_DIR/unmanaged_tests.reg"
    {
        printf 'REGEDIT4\r\n'
        find "$BUILD_DIR" -name '*.exe' -not -path '*/wineprefix/*' -not -path '*/CMakeFiles/*' \
                -not -name vireon.exe -printf '%f\n' | sort -u |
            while read -r program; do
                printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\%s\\X11 Driver]\r\n%s\r\n' \
                    "$program" "$value"
            done
    } >"$reg_file"
    wine regedit /S "$(winepath -w "$reg_file" 2>/dev/null)" >/dev/null 2>&1
}
unmanaged_test_programs
wine cmd /c exit >/dev/null 2>&1 </dev/null
# Wine's desktop process comes and goes with the programs that use it, and the
# program that starts it lends it its output. A window kept open for the whole
# run keeps one desktop, started here with its output away from ctest.
wine notepad >/dev/null 2>&1 </dev/null &
wine cmd /c exit >/dev/null 2>&1 </dev/null

# Under heavy load Wine now and then fails to start a test program at all (it
# ends in a tenth of a second with no output); a failed test runs once more,
# and one that fails again fails the run. The tests that needed the retry are
# listed at the end.
#
# At the end: the processor time of every test process together (Wine's
# server not counted) and the five tests that took longest.
ctest_log=$(mktemp)
times_log=$(mktemp)
ctest --output-on-failure --repeat until-pass:2 -j"${VIREON_JOBS:-$(nproc)}" "$@" | tee "$ctest_log"
status=${PIPESTATUS[0]}
times >"$times_log"
awk 'NR == 2 {
    split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "vireon: processor time of the tests: %.0f s (user %.0f s, system %.0f s)\n",
        u[1] * 60 + u[2] + s[1] * 60 + s[2], u[1] * 60 + u[2], s[1] * 60 + s[2]
}' "$times_log"
echo "vireon: the five slowest tests (seconds from start to end):"
sed -n 's/^.*Test  *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$ctest_log" | sort -rn | head -5 |
    awk '{ printf "  %8.2f  %s\n", $1, $2 }'
# A test that failed and then passed on its retry is flaky: it is named here,
# not hidden by the pass.
retried=$(awk '/Test +#[0-9]+: / {
    name = $0; sub(/^.*Test +#[0-9]+: /, "", name); sub(/ .*$/, "", name)
    if ($0 ~ /\*\*\*/) failed[name] = 1
    else if ($0 ~ / Passed /) passed[name] = 1
} END { for (name in failed) if (name in passed) print "  " name }' "$ctest_log" | sort)
if [ -n "$retried" ]; then
    echo "vireon: the tests that passed only on their retry:"
    echo "$retried"
else
    echo "vireon: no test needed its retry"
fi
# ctest's own closing lines stay last.
grep -E '^[0-9]+% tests passed|^Total Test time' "$ctest_log"
rm -f "$ctest_log" "$times_log"
exit "$status"
