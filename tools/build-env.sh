# Shared by ./run-tests and ./vireon: installs what is missing, configures,
# builds, and prepares the Wine prefix under the build folder.
# Sourced, not run: it sets ROOT, BUILD_DIR and the Wine environment.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VIREON_BUILD_DIR:-$ROOT/build}"

# fonts-wine holds the symbol font with which Wine draws the caption buttons
# of MDI children (without it they show as letters).
# xdotool types the keys of the road test that drives the IDE in a process of
# its own (tests/tools/board_road_test.sh). clang-format writes the corpus in
# the common layouts for the layout tests, and g++ builds the host's printer
# of the generated programs they take too.
REQUIRED_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 fonts-wine xvfb xauth
                   googletest pccts socat binutils xdotool x11-utils clang-format g++)

# What the IDE needs to run: the program (which pulls in the language
# library) and the simulated board that ./vireon --board starts. ./vireon
# builds only these; ./run-tests builds everything.
IDE_TARGETS=(vireon vireon_board)

say() { echo "vireon: $*" >&2; }

install_missing_packages() {
    local missing=()
    local package
    for package in "${REQUIRED_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# configure_and_build [target...]: configures once, then builds the given
# targets (everything when none is given).
configure_and_build() {
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    if [ ! -f "$BUILD_DIR/build.ninja" ]; then
        cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw64.cmake" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$BUILD_DIR" "${targets[@]}" -- -j"${VIREON_JOBS:-$(nproc)}"
}

# setup_wine_environment [PREFIX]: the build's Wine prefix, or PREFIX.
setup_wine_environment() {
    export WINEPREFIX="${1:-$BUILD_DIR/wineprefix}"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=;mshtml="
    export WINEARCH=win64
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        say "preparing the Wine prefix"
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
    # Wine draws the caption buttons of MDI children with the Marlett font of
    # fonts-wine, which it does not find in its data folder on its own.
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ ! -f "$fonts/marlett.ttf" ]; then
        mkdir -p "$fonts"
        cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
    fi
}

# copy_prefix FROM TO: a Wine prefix of its own made from FROM. Wine's
# libraries and programs straight in system32 and syswow64 (nearly all of a
# prefix's 700 MB) are written only when Wine itself is updated, before any
# copy is made: they are linked, not copied. Everything else (the registry,
# the profile files, the printer drivers a test installs, the users'
# folders) is a copy of its own, so that nothing a test writes reaches
# another prefix. The users' temporary folders start empty, and Wine gives
# the copy its own server folder.
copy_prefix() {
    local from="$1" to="$2"
    local system="./drive_c/windows/system32" wow="./drive_c/windows/syswow64"
    local own
    rm -rf "$to"
    cp -a --link "$from" "$to" || return 1
    rm -f "$to/wineserver"
    find "$to"/drive_c/users/*/Temp -mindepth 1 -delete 2>/dev/null
    own=$(mktemp) || return 1
    (cd "$to" && find . -type f ! \( \( \( -path "$system/*" ! -path "$system/*/*" \) -o \( -path "$wow/*" ! -path "$wow/*/*" \) \) \
            \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' -o -iname '*.ocx' \
               -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.ax' -o -iname '*.tlb' -o -iname '*.nls' \) \) -print0) >"$own" &&
        (cd "$to" && xargs -0 -r rm -f <"$own") &&
        (cd "$from" && xargs -0 -r cp -p --parents -t "$to" <"$own")
    local status=$?
    rm -f "$own"
    return $status
}

# give_unmanaged_windows_without_window_manager PROGRAM.exe: on a bare X
# server (Xvfb, no window manager) Wine waits up to 2 s whenever a managed
# top-level window is hidden (the busy box, several times a compile) and lets
# a maximised frame's bottom, status bar included, lie off the screen; the
# program then gets unmanaged windows, which Wine places itself. Under a
# window manager the program's windows stay managed.
give_unmanaged_windows_without_window_manager() {
    local key="HKCU\\Software\\Wine\\AppDefaults\\$1\\X11 Driver"
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        wine reg delete "$key" /v Managed /f >/dev/null 2>&1 || true
    else
        wine reg add "$key" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    fi
}
