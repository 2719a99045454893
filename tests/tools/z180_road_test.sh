#!/usr/bin/env bash
# The road of the README's "A breakpoint on the simulated board" on a Z180
# board, as "./vireon --board z180" takes it (tools/board-session.sh): the
# board started as a Z180 on a free port, the IDE in a process of its own on
# the board's settings and a project whose connection points at the board,
# opening a program that calls printf with the caret on its printf line.
# Keys go to the IDE (xdotool): F5 compiles the Z180 BIOS and the program and
# stops at the first statement, F2 sets a breakpoint and F9 runs to it,
# Run > Statement Step Over steps over the printf, Inspect > Add Watch...
# watches i, Window > Registers opens the register window. The board must
# have stopped at the start, the breakpoint and the step, hold the watch,
# send the registers at every stop, and the program must have written its
# first line. Under "xvfb-run -s '-screen 0 1280x800x24 -fbdir DIR'" with
# VIREON_ROAD_FBDIR=DIR and VIREON_ROAD_SHOT=FILE.xwd the screen is kept
# there at the end (an X window dump).
#     z180_road_test.sh BUILD_DIR   (under a display, with the IDE built)
set -uo pipefail
build_dir="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
VIREON_BUILD_DIR="$build_dir"
source "$here/../../tools/build-env.sh"
source "$ROOT/tools/board-session.sh"
shot() {
    [ -n "${VIREON_ROAD_SHOT:-}" ] && [ -n "${VIREON_ROAD_FBDIR:-}" ] || return 0
    cp "$VIREON_ROAD_FBDIR/Xvfb_screen0" "$VIREON_ROAD_SHOT" || echo "no screenshot taken" >&2
}
fail() { echo "FAILED: $*" >&2; shot; exit 1; }
command -v xdotool >/dev/null || fail "xdotool is needed"
[ -n "${DISPLAY:-}" ] || fail "no display"
setup_wine_environment "${WINEPREFIX:-$BUILD_DIR/wineprefix}"

work="$(mktemp -d)"
IDE_PID=""
finish() {
    [ -n "$IDE_PID" ] && kill "$IDE_PID" 2>/dev/null
    end_board
    rm -rf "$work"
}
trap finish EXIT

cat >"$work/hello.c" <<'PROGRAM'
int main()
{
    int i;
    for (i = 0; i < 3; ++i)
        printf("hello %d\n", i);
    return 0;
}
PROGRAM
printf_line=4   # counted from 0

start_board z180 || fail "the board did not start as a Z180"
export VIREON_BOARD_PROJECT="$work/road.vrp"
export VIREON_BOARD_SETTINGS="z180road$$"
set_profile_keys "$VIREON_BOARD_PROJECT" "Open Files" "Number Open=1"
set_profile_keys "$VIREON_BOARD_PROJECT" "OpenFile 1" "OpenFile 1 Path=$(winepath -w "$work/hello.c")" \
    "OpenFile 1 X=0" "OpenFile 1 Y=0" "OpenFile 1 W=500" "OpenFile 1 H=300" "OpenFile 1 Maximized=0" \
    "OpenFile 1 Top Row=0" "OpenFile 1 Cursor Row=$printf_line" "OpenFile 1 Cursor Col=8"
ide_command
"${IDE_COMMAND[@]}" >/dev/null 2>&1 &
IDE_PID=$!

# await SECONDS DESCRIPTION COMMAND...: runs the check until it holds.
await() {
    local limit=$(( $(date +%s) + $1 )) what="$2"
    shift 2
    until "$@"; do
        if [ "$(date +%s)" -ge "$limit" ]; then
            board_command "target stops" || true
            fail "$what did not come about; the board's stops: $BOARD_ANSWER"
        fi
        sleep 0.2
    done
}
ide_window() { frame="$(xdotool search --onlyvisible --name "^road - " 2>/dev/null | head -1)"; [ -n "$frame" ]; }
stops_at() {
    board_command "target stops" || return 1
    local words
    read -r -a words <<<"$BOARD_ANSWER"
    [ "${words[1]:-0}" -ge "$1" ]
}
# The watch dialog, a window of its own.
watch_dialog() { dialog="$(xdotool search --onlyvisible --name "^Watch Expressions$" 2>/dev/null | head -1)"; [ -n "$dialog" ]; }
no_watch_dialog() { ! watch_dialog; }
watches_held() { board_command "target watches" && [ "${BOARD_ANSWER#ok }" != 0 ]; }
registers_sent() {
    board_command "target sendflags" || return 1
    (( (16#${BOARD_ANSWER#ok }) & 0x08 ))
}
key() { xdotool windowfocus "$frame" >/dev/null 2>&1 || true; xdotool key "$@"; }

await 60 "the IDE's window with hello.c" ide_window
key F5
await 90 "the stop at the first statement" stops_at 1
key F2
key F9
await 30 "the stop at the breakpoint" stops_at 2
key alt+r v
await 30 "the statement step over printf" stops_at 3
key alt+i a
await 20 "the watch dialog" watch_dialog
# Alt+E puts the focus into the expression field; Enter presses Add, the
# default button, and Escape closes the dialog.
xdotool windowfocus "$dialog" >/dev/null 2>&1 || true
sleep 0.5
xdotool key alt+e
xdotool type --delay 100 "i"
sleep 0.3
xdotool key Return
await 30 "the watch on the board" watches_held
xdotool key Escape
await 20 "the watch dialog's end" no_watch_dialog
key alt+w r
await 20 "the registers at every stop" registers_sent
sleep 1
shot

board_command "target stops" || fail "no stops from the board"
stops="$BOARD_ANSWER"
board_command "target stdout" || fail "no output from the board"
output="$BOARD_ANSWER"
read -r _ count first second third _ <<<"$stops"
[[ "$first" == start@* && "$second" == breakpoint@* && "$third" == step@* ]] ||
    fail "not the start, the breakpoint and a step: $stops"
# "hello 0\n" as the board's hex.
[ "${output#ok }" = "68656C6C6F20300A" ] || [ "${output#ok }" = "68656c6c6f20300a" ] ||
    fail "the program's output is not \"hello 0\": $output"
echo "ok: a Z180 program stopped at its breakpoint ($second), stepped ($third) and wrote \"hello 0\""
