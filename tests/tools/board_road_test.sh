#!/usr/bin/env bash
# The road of the README's "A breakpoint on the simulated board", as
# ./vireon --board takes it (tools/board-session.sh): the board started on
# a free port, the IDE in a process of its own on the board's settings and a
# project whose connection points at the board. The project opens a program
# that calls printf with the caret on its printf line; keys go to the IDE
# (xdotool): F5 compiles and downloads it and stops at its first statement,
# F2 sets a breakpoint, F9 runs to it twice. The board must have stopped
# there twice and the program must have written its first line. (The
# stdio window is an MDI child, which only a look at the screen shows from
# outside the process: run it under "xvfb-run -s '-screen 0 1280x800x24
# -fbdir DIR'" and DIR/Xvfb_screen0 is the screen.)
#     board_road_test.sh BUILD_DIR   (under a display, with the IDE built)
set -uo pipefail
build_dir="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
VIREON_BUILD_DIR="$build_dir"
source "$here/../../tools/build-env.sh"
source "$ROOT/tools/board-session.sh"
fail() { echo "FAILED: $*" >&2; exit 1; }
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

cat >"$work/hello.c" <<'EOF'
int main()
{
    int i;
    for (i = 0; i < 3; ++i)
        printf("hello %d\n", i);
    return 0;
}
EOF
printf_line=4   # counted from 0

start_board || fail "the board did not start"
export VIREON_BOARD_PROJECT="$work/road.vrp"
export VIREON_BOARD_SETTINGS="boardroad$$"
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
# The main window's title starts with the project's name.
ide_window() { frame="$(xdotool search --onlyvisible --name "^road - " 2>/dev/null | head -1)"; [ -n "$frame" ]; }
stops_at() {
    board_command "target stops" || return 1
    local words
    read -r -a words <<<"$BOARD_ANSWER"
    [ "${words[1]:-0}" -ge "$1" ]
}
key() { xdotool windowfocus "$frame" >/dev/null 2>&1 || true; xdotool key "$@"; }

await 60 "the IDE's window with hello.c" ide_window
key F5
await 60 "the stop at the first statement" stops_at 1
key F2
key F9
await 30 "the stop at the breakpoint" stops_at 2
key F9
await 30 "the second stop at the breakpoint" stops_at 3
board_command "target stops" || fail "no stops from the board"
stops="$BOARD_ANSWER"
board_command "target stdout" || fail "no output from the board"
output="$BOARD_ANSWER"
read -r _ count first second third _ <<<"$stops"
[[ "$first" == start@* && "$second" == breakpoint@* && "$second" == "$third" ]] ||
    fail "not two stops at one breakpoint after the start: $stops"
# "hello 0\n" as the board's hex.
[ "${output#ok }" = "68656C6C6F20300A" ] || [ "${output#ok }" = "68656c6c6f20300a" ] ||
    fail "the program's output is not \"hello 0\": $output"
echo "ok: stopped twice at the breakpoint ($second) with \"hello 0\" written"
