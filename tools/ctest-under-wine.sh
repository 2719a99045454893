#!/usr/bin/env bash
# Runs ctest under Wine (run under xvfb-run by ./run-tests). The tests that
# need no desktop of their own share the run's display and the build's Wine
# prefix, as ./vireon does. The window tests take one of several desktops,
# each an X display, a Wine prefix with a persistent wineserver and a serial
# pair of its own, so that the focus, the foreground window, the clipboard
# and the kept settings of one window test never reach another: ctest hands
# them out as the resource "desktops" (tests/CMakeLists.txt says how a test
# asks for one) and tools/on-desktop puts a test on the one it got.
set -uo pipefail
source "$(dirname "$0")/build-env.sh"
cd "$1"; shift
BUILD_DIR="$(pwd)"
JOBS="${VIREON_JOBS:-$(nproc)}"

# Three jobs in four, at least one: a window test spends much of its time
# waiting for its windows and its board, and with half the jobs the window
# tests were the run's long tail while processors stood idle; the rest is
# left to the tests that need no desktop. VIREON_DESKTOP_COUNT sets another
# number.
desktop_count() {
    local count="${VIREON_DESKTOP_COUNT:-$(( (3 * JOBS + 3) / 4 ))}"
    [ "$count" -ge 1 ] 2>/dev/null || count=1
    echo "$count"
}

# One run at a time in a build folder: a second one would make the desktops
# anew under the first one's tests and end their Wine servers. Only this
# script holds the lock (every program it starts gets "9>&-"), so that it
# ends with the script, whatever is left running.
exec 9>"$BUILD_DIR/.test-run.lock"
if ! flock -n 9; then
    echo "vireon: waiting for the other test run in $BUILD_DIR to end" >&2
    flock 9
fi

DESKTOPS_DIR="$BUILD_DIR/desktops"
SOCAT_PIDS=()
XVFB_PIDS=()
PREFIXES=("$WINEPREFIX")
finish() {
    local prefix pid
    rm -rf "$BUILD_DIR/lanes/printed"
    for prefix in "${PREFIXES[@]}"; do
        WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
    done
    for pid in "${SOCAT_PIDS[@]}" "${XVFB_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap finish EXIT

# link_serial_pair FOLDER PREFIX: COM21 and COM22 of PREFIX are the pair
# that start_serial_pair made in FOLDER (the tests that use it hold a lock).
link_serial_pair() {
    mkdir -p "$2/dosdevices"
    ln -sfn "$1/ide" "$2/dosdevices/com21"
    ln -sfn "$1/board" "$2/dosdevices/com22"
}

# start_serial_pair FOLDER PREFIX: a serial line for the link tests, a
# pseudo-terminal pair in FOLDER whose two ends are COM21 (the IDE's side)
# and COM22 (the simulated board's side) in PREFIX. The pair outlives
# repeated opens and closes of either end.
start_serial_pair() {
    local folder="$1" prefix="$2"
    command -v socat >/dev/null || { echo "vireon: socat missing: serial tests will fail" >&2; return; }
    mkdir -p "$folder"
    rm -f "$folder/ide" "$folder/board"
    socat pty,raw,echo=0,link="$folder/ide" pty,raw,echo=0,link="$folder/board" >/dev/null 2>&1 9>&- &
    SOCAT_PIDS+=($!)
    local tries
    for tries in $(seq 50); do
        [ -e "$folder/ide" ] && [ -e "$folder/board" ] && break
        sleep 0.1
    done
    link_serial_pair "$folder" "$prefix"
}
export VIREON_SERIAL_PORTS="21 22"

# On a bare X server (Xvfb, no window manager) Wine waits up to 2 s each time
# a managed top-level window is hidden: the busy box alone, hidden at every
# stage of a compile, made each F5 of a test some 14 s of waiting. The test
# programs get unmanaged windows, as ./vireon gives the IDE; under a window
# manager they stay managed. The IDE itself is left as it is: the tests that
# start it as a program of their own check the frame a user's first start
# gets, and the session test sets its windows itself.
UNMANAGED_REG="$BUILD_DIR/unmanaged_tests.reg"
write_unmanaged_test_programs() {
    local value='"Managed"="N"'
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && value='"Managed"=-'
    {
        printf 'REGEDIT4\r\n'
        find "$BUILD_DIR" -name '*.exe' -not -path '*/wineprefix/*' -not -path '*/desktops/*' \
                -not -path '*/CMakeFiles/*' -not -name vireon.exe -printf '%f\n' | sort -u |
            while read -r program; do
                printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\%s\\X11 Driver]\r\n%s\r\n' \
                    "$program" "$value"
            done
    } >"$UNMANAGED_REG"
}

# start_display FOLDER: an X server of the size the run's display has, on a
# free display number; FOLDER/display names it (":N") once it takes
# connections (await_display).
start_display() {
    rm -f "$1/display" "$1/display.number"
    Xvfb -displayfd 3 -screen 0 2048x1536x24 -nolisten tcp 3>"$1/display.number" >/dev/null 2>&1 9>&- &
    XVFB_PIDS+=($!)
}
await_display() {
    local tries
    for tries in $(seq 600); do
        [ -s "$1/display.number" ] && break
        sleep 0.1
    done
    [ -s "$1/display.number" ] || { echo "vireon: the X server of desktop $1 did not start" >&2; return 1; }
    echo ":$(tr -d '[:space:]' <"$1/display.number")" >"$1/display"
    rm -f "$1/display.number"
}

# start_wine: one persistent wineserver for the prefix and display in the
# environment: each test process then starts in a fraction of a second.
# Wine's own background processes (services, desktop) start now, with their
# output away from ctest's pipes: otherwise the first test program to start
# them lends them its pipe and ctest waits on it. Wine's desktop process comes
# and goes with the programs that use it, and the program that starts it
# lends it its output: a window kept open for the whole run keeps one desktop.
start_wine() {
    wineserver -p
    # Wine's drive Z: is the root of the file system.
    wine regedit /S "Z:${UNMANAGED_REG//\//\\}" >/dev/null 2>&1
    wine cmd /c exit >/dev/null 2>&1 </dev/null
    wine notepad >/dev/null 2>&1 </dev/null &
    wine cmd /c exit >/dev/null 2>&1 </dev/null
}

# The build's prefix first: the first start after an update of Wine brings
# it up to date, before the desktops' and the lanes' prefixes are made from
# it (fonts and all). Then the desktops and the lanes, set up side by side,
# and the resource file that lists the desktops for ctest.
#
# The lanes are for the tests without a desktop: one Wine server answers
# every request of the programs on its prefix (each file opened, each key
# read), one at a time, and with every such test on the build's prefix that
# server was busy all the time while half the processors waited. Each lane
# is a prefix with a server of its own, on the run's display; a test draws
# one (tools/on-desktop), and as many lanes as desktops (three jobs in four)
# leave each server a test or two at a time. Every lane reaches the run's
# serial pair, which the tests that use it hold a lock for.
write_unmanaged_test_programs
start_serial_pair "$BUILD_DIR/serial" "$WINEPREFIX"
start_wine 9>&-
desktop_ids=()
for number in $(seq "$(desktop_count)"); do
    desktop_ids+=("d$number")
done
lane_ids=()
for number in $(seq "$(desktop_count)"); do
    lane_ids+=("l$number")
done
LANES_DIR="$BUILD_DIR/lanes"
rm -rf "$DESKTOPS_DIR" "$LANES_DIR"
mkdir -p "$DESKTOPS_DIR" "$LANES_DIR"
copies=()
for id in "${desktop_ids[@]}"; do
    folder="$DESKTOPS_DIR/$id"
    mkdir -p "$folder"
    start_display "$folder"
    copy_prefix "$WINEPREFIX" "$folder/wineprefix" 9>&- &
    copies+=($!)
    PREFIXES+=("$folder/wineprefix")
done
for id in "${lane_ids[@]}"; do
    folder="$LANES_DIR/$id"
    mkdir -p "$folder"
    copy_prefix "$WINEPREFIX" "$folder/wineprefix" 9>&- &
    copies+=($!)
    PREFIXES+=("$folder/wineprefix")
done
for pid in "${copies[@]}"; do
    wait "$pid" || { echo "vireon: a desktop's or a lane's Wine prefix could not be made" >&2; exit 1; }
done
starts=()
for id in "${desktop_ids[@]}"; do
    folder="$DESKTOPS_DIR/$id"
    await_display "$folder" || exit 1
    start_serial_pair "$folder/serial" "$folder/wineprefix"
    (DISPLAY="$(cat "$folder/display")" WINEPREFIX="$folder/wineprefix" start_wine) 9>&- &
    starts+=($!)
done
for id in "${lane_ids[@]}"; do
    folder="$LANES_DIR/$id"
    link_serial_pair "$BUILD_DIR/serial" "$folder/wineprefix"
    (WINEPREFIX="$folder/wineprefix" start_wine) 9>&- &
    starts+=($!)
done
for pid in "${starts[@]}"; do
    wait "$pid"
done
resources="$DESKTOPS_DIR/resources.json"
{
    printf '{\n  "version": {"major": 1, "minor": 0},\n  "local": [{\n    "desktops": [\n'
    separator=""
    for id in "${desktop_ids[@]}"; do
        printf '%s      {"id": "%s", "slots": 1}' "$separator" "$id"
        separator=$',\n'
    done
    printf '\n    ]\n  }]\n}\n'
} >"$resources"
# What each test printed, for its launcher's check that it started at all.
mkdir -p "$LANES_DIR/printed"
export VIREON_DESKTOPS="$DESKTOPS_DIR" VIREON_LANES="$LANES_DIR" VIREON_PRINTED="$LANES_DIR/printed"
echo "vireon: ${#desktop_ids[@]} desktops for the window tests, ${#lane_ids[@]} lanes for the others, $JOBS jobs"

# Under heavy load Wine now and then fails to start a test program at all (it
# ends in a tenth of a second with no output): tools/on-desktop starts it
# again and writes the start into the file below, counted at the end. Any
# other failed test runs once more, and one that fails again fails the run;
# the tests that needed that retry are listed at the end.
#
# At the end: the processor time of every test process together (Wine's
# server not counted) and the five tests that took longest.
export VIREON_START_FAILURES="$BUILD_DIR/start-failures.log"
rm -f "$VIREON_START_FAILURES"

# A whole run (no arguments for ctest) runs the tests that need no desktop
# eight of one test suite to a process: a start of a test program under Wine
# cost more processor time than most tests, and the run is bound by the
# processors. A run of chosen tests (-R and the like) runs each test alone,
# under its own name. VIREON_TEST_GROUP_SIZE sets another size (1: every
# test alone). A test that skipped itself inside a group is listed at the
# end (a group whose tests all skipped is counted as skipped by ctest).
if [ $# -eq 0 ] && [ -z "${VIREON_TEST_GROUP_SIZE+set}" ]; then
    export VIREON_TEST_GROUP_SIZE=8
fi
export VIREON_SKIPPED_IN_GROUPS="$BUILD_DIR/skipped-in-groups.log"
rm -f "$VIREON_SKIPPED_IN_GROUPS"
ctest_log=$(mktemp)
times_log=$(mktemp)
ctest --output-on-failure --repeat until-pass:2 -j"$JOBS" --resource-spec-file "$resources" "$@" 9>&- |
    tee "$ctest_log"
status=${PIPESTATUS[0]}
times >"$times_log"
awk 'NR == 2 {
    split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "vireon: processor time of the tests: %.0f s (user %.0f s, system %.0f s)\n",
        u[1] * 60 + u[2] + s[1] * 60 + s[2], u[1] * 60 + u[2], s[1] * 60 + s[2]
}' "$times_log"
echo "vireon: the five slowest tests (seconds from start to end):"
sed -n 's/^.*Test  *#[0-9]*: \(.*[^ ]\)  *\.\.*.*  *\([0-9.]*\) sec$/\2 \1/p' "$ctest_log" | sort -rn | head -5 |
    awk '{ time = $1; sub(/^[^ ]* /, ""); printf "  %8.2f  %s\n", time, $0 }'
# A test that failed and then passed on its retry is flaky: it is named here,
# not hidden by the pass.
retried=$(awk '/Test +#[0-9]+: / {
    name = $0; sub(/^.*Test +#[0-9]+: /, "", name); sub(/ +\.+.*$/, "", name)
    if ($0 ~ /\*\*\*/) failed[name] = 1
    else if ($0 ~ / Passed /) passed[name] = 1
} END { for (name in failed) if (name in passed) print "  " name }' "$ctest_log" | sort)
if [ -n "$retried" ]; then
    echo "vireon: the tests that passed only on their retry:"
    echo "$retried"
else
    echo "vireon: no test needed its retry"
fi
if [ -s "$VIREON_SKIPPED_IN_GROUPS" ]; then
    echo "vireon: the tests that skipped themselves inside a group of tests:"
    sort -u "$VIREON_SKIPPED_IN_GROUPS" | sed 's/^/  /'
fi
if [ -s "$VIREON_START_FAILURES" ]; then
    echo "vireon: Wine failed to start a test program $(wc -l <"$VIREON_START_FAILURES") time(s); each was started again:"
    sed 's/^/  /' "$VIREON_START_FAILURES"
fi
# ctest's own closing lines stay last.
grep -E '^[0-9]+% tests passed|^Total Test time' "$ctest_log"
rm -f "$ctest_log" "$times_log"
exit "$status"
