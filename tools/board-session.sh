# The IDE with the simulated board as its target, for "./vireon --board".
# Sourced after build-env.sh has prepared the Wine environment.
#
# run_ide_with_board [CPU]: starts the simulated board on a free port of
# 127.0.0.1 (the board picks it and says "port N") as the maker's CPU, or as
# a Z180 when CPU is "z180", asks it for a login without a pass phrase, so
# the IDE asks the user none, and starts the IDE with the settings name
# "board" ("-c board": settings of its own, apart from those of a plain
# start) on the project these settings used last (a project saved under
# another name in an earlier run comes back), or build/board/board.vrp the
# first time. The project's connection is set to the board's address and
# port each time; its serial settings are left as they are, and the settings
# of a plain start are neither read nor written. When the IDE ends, the
# board's input is closed and it ends too.
# VIREON_BOARD_PROJECT names another project file, VIREON_BOARD_SETTINGS
# another settings name (the road test uses both).

# set_profile_keys FILE SECTION "KEY=VALUE" ...: sets the keys of a section
# of a Windows profile file (made when missing), leaving the rest as it is.
set_profile_keys() {
    local file="$1" section="$2"
    shift 2
    local pairs
    pairs="$(printf '%s\034' "$@")"
    [ -f "$file" ] || : >"$file"
    # Through the environment: awk -v would read backslashes as escapes.
    SECTION="$section" PAIRS="$pairs" awk '
        BEGIN {
            section = ENVIRON["SECTION"]
            n = split(ENVIRON["PAIRS"], list, "\034") - 1
            for (i = 1; i <= n; i++) {
                at = index(list[i], "=")
                key[i] = substr(list[i], 1, at - 1)
                value[i] = substr(list[i], at + 1)
            }
        }
        function flush(   i) {
            for (i = 1; i <= n; i++)
                if (!done[i]) { printf "%s=%s\r\n", key[i], value[i]; done[i] = 1 }
        }
        { line = $0; sub(/\r$/, "", line) }
        line ~ /^\[/ {
            if (inside) flush()
            inside = tolower(line) == "[" tolower(section) "]"
            if (inside) seen = 1
            printf "%s\r\n", line
            next
        }
        inside && index(line, "=") {
            name = tolower(substr(line, 1, index(line, "=") - 1))
            for (i = 1; i <= n; i++)
                if (name == tolower(key[i])) { printf "%s=%s\r\n", key[i], value[i]; done[i] = 1; next }
        }
        { printf "%s\r\n", line }
        END {
            if (inside) flush()
            if (!seen) { printf "[%s]\r\n", section; flush() }
        }' "$file" >"$file.new"
    mv "$file.new" "$file"
}

# board_command LINE: one command to the board; its answer ("ok ...") is
# left in BOARD_ANSWER (not printed: the board's pipes belong to this shell,
# not to a command substitution's). Fails when the board does not answer "ok".
board_command() {
    BOARD_ANSWER=""
    echo "$1" >&"${BOARD[1]}"
    IFS= read -r -t 30 BOARD_ANSWER <&"${BOARD[0]}" || { say "the board did not answer \"$1\""; return 1; }
    BOARD_ANSWER="${BOARD_ANSWER%$'\r'}"
    case "$BOARD_ANSWER" in
        ok*) return 0 ;;
        *) say "the board answered \"$1\" with \"$BOARD_ANSWER\""; return 1 ;;
    esac
}

# start_board [CPU]: the board as a co-process (BOARD, BOARD_PID), listening
# on BOARD_PORT, logging in without a pass phrase; a Z180 board when CPU is
# "z180".
start_board() {
    local cpu="${1:-}" word port
    coproc BOARD { exec wine "$BUILD_DIR/bin/vireon_board.exe" 2>/dev/null; }
    IFS=' ' read -r -t 60 word port <&"${BOARD[0]}" || true
    BOARD_PORT="${port%$'\r'}"
    if [ "${word:-}" != "port" ] || [ -z "$BOARD_PORT" ]; then
        say "the simulated board did not start"
        return 1
    fi
    board_command "login 0 -" || return 1
    [ "$cpu" != z180 ] || board_command "target cpu z180"
}

# end_board: closes the board's input, on which it ends, and waits for it.
end_board() {
    if [ -n "${BOARD_PID:-}" ]; then
        exec {BOARD[1]}>&- 2>/dev/null || true
        wait "$BOARD_PID" 2>/dev/null || true
        BOARD_PID=""
    fi
}

# last_board_project: the project that the board runs' settings name last
# (their "Project"), when the file is there and does not lie beside the
# program (whose default projects a plain start shares); nothing otherwise.
last_board_project() {
    local settings="${VIREON_BOARD_SETTINGS:-board}" path
    path="$(wine reg query 'HKCU\Software\Quorlen\VRX\Pallex' /s 2>/dev/null | tr -d '\r' |
        SETTINGS="$settings" awk '
            /^HKEY_/ {
                inside = 0
                line = $0
                gsub(/\\/, "\034", line)
                n = split(line, part, "\034")
                if (n == 7 && part[7] == "Pallex Specific File Locations") {
                    key = part[6]
                    name = ENVIRON["SETTINGS"]
                    # The key is the version (such as 7.33P3) and the name.
                    version = substr(key, 1, length(key) - length(name))
                    inside = substr(key, length(version) + 1) == name &&
                             version ~ /^[0-9]+\.[0-9]+[A-Za-z]*[0-9]*$/
                }
                next
            }
            inside && /^    Project    REG_SZ    / { sub(/^    Project    REG_SZ    /, ""); print; exit }')" || true
    [ -n "$path" ] || return 0
    path="$(winepath -u "$path" 2>/dev/null)" || return 0
    [ -f "$path" ] || return 0
    case "$(cd "$(dirname "$path")" && pwd -P)/" in
        "$(cd "$BUILD_DIR/bin" 2>/dev/null && pwd -P)/") return 0 ;;
    esac
    echo "$path"
}

# board_project: the project file of the board's runs, its connection set
# to the board.
board_project() {
    local project="${VIREON_BOARD_PROJECT:-}"
    [ -n "$project" ] || project="$(last_board_project)"
    [ -n "$project" ] || project="$BUILD_DIR/board/board.vrp"
    mkdir -p "$(dirname "$project")"
    set_profile_keys "$project" COMM "use TCP=1" "Net Address=127.0.0.1" "TCP Port=$BOARD_PORT"
    echo "$project"
}

# ide_command: the IDE's command line for the board's runs.
ide_command() {
    IDE_COMMAND=(wine "$BUILD_DIR/bin/vireon.exe" -c "${VIREON_BOARD_SETTINGS:-board}"
                 "$(winepath -w "$(board_project)")")
}

run_ide_with_board() {
    trap end_board EXIT
    start_board "${1:-}" || return 1
    say "the simulated board listens on 127.0.0.1:$BOARD_PORT"
    ide_command
    local status=0
    "${IDE_COMMAND[@]}" || status=$?
    end_board
    return "$status"
}
