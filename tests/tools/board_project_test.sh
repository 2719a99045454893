#!/usr/bin/env bash
# The project that "./vireon --board" opens (tools/board-session.sh): the one
# the board runs' settings used last, when it is there and not one beside
# the program, else build/board/board.vrp; its connection set to the board
# and its serial settings left as they were.
#     board_project_test.sh BUILD_DIR   (with the Wine prefix of the build)
set -uo pipefail
build_dir="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
VIREON_BUILD_DIR="$build_dir"
source "$here/../../tools/build-env.sh"
source "$ROOT/tools/board-session.sh"
fail() { echo "FAILED: $*" >&2; exit 1; }
setup_wine_environment "${WINEPREFIX:-$build_dir/wineprefix}"
# One server for the registry calls below (the suite keeps one already).
wineserver -p 30 >/dev/null 2>&1

work="$(mktemp -d)"
export VIREON_BOARD_SETTINGS="boardproject$$"
root='HKCU\Software\Quorlen\VRX\Pallex'
finish() {
    for key in "7.33P3$VIREON_BOARD_SETTINGS" "7.33P3${VIREON_BOARD_SETTINGS}x"; do
        wine reg delete "$root\\$key" /f >/dev/null 2>&1
    done
    rm -rf "$work"
}
trap finish EXIT
# The board's projects of this test go to a build folder of its own.
BUILD_DIR="$work/build"
mkdir -p "$BUILD_DIR/bin"
BOARD_PORT=4321

# remember SETTINGS FILE: FILE is the project that the settings used last.
remember() {
    wine reg add "$root\\7.33P3$1\\Pallex Specific File Locations" /v Project /t REG_SZ \
        /d "$(winepath -w "$2")" /f >/dev/null 2>&1 || fail "could not write the settings"
}
key_of() { tr -d '\r' <"$1" | sed -n "s/^$2=//p"; }

# A project saved under its own name in a board run, with serial settings.
mine="$work/projects/my board.vrp"
mkdir -p "$(dirname "$mine")"
printf '[COMM]\r\nport=3\r\npilot baud=57600\r\nuse TCP=0\r\nTCP Port=1\r\n' >"$mine"
remember "$VIREON_BOARD_SETTINGS" "$mine"
# Another run's settings of a longer name are not these.
remember "${VIREON_BOARD_SETTINGS}x" "$BUILD_DIR/bin/default.vrp"

project="$(board_project)"
[ "$project" = "$mine" ] || fail "the last project did not come back: $project"
[ "$(key_of "$mine" port)" = 3 ] && [ "$(key_of "$mine" "pilot baud")" = 57600 ] ||
    fail "the serial settings changed: $(tr -d '\r' <"$mine")"
[ "$(key_of "$mine" "use TCP")" = 1 ] && [ "$(key_of "$mine" "TCP Port")" = 4321 ] &&
    [ "$(key_of "$mine" "Net Address")" = 127.0.0.1 ] ||
    fail "the connection is not the board's: $(tr -d '\r' <"$mine")"

# A project that is gone, and one beside the program, give the board's own.
rm "$mine"
project="$(board_project)"
[ "$project" = "$BUILD_DIR/board/board.vrp" ] || fail "a missing project gave $project"
[ -f "$mine" ] && fail "the missing project was made anew"
printf '[COMM]\r\nport=2\r\n' >"$BUILD_DIR/bin/default.vrp"
remember "$VIREON_BOARD_SETTINGS" "$BUILD_DIR/bin/default.vrp"
project="$(board_project)"
[ "$project" = "$BUILD_DIR/board/board.vrp" ] || fail "the program's default project gave $project"
[ "$(tr -d '\r' <"$BUILD_DIR/bin/default.vrp")" = $'[COMM]\nport=2' ] || fail "the default project changed"
[ "$(key_of "$BUILD_DIR/board/board.vrp" "TCP Port")" = 4321 ] || fail "the board's project has no connection"
echo "ok: the last project comes back with the board's connection"
