#!/usr/bin/env bash
# Runs the discovery test program inside a private network namespace that
# holds only loopback, with broadcasts routed to it, under a Wine prefix and
# wineserver of its own. Exits 77 (skipped) when no namespace can be made.
# Usage: run_in_netns.sh PROGRAM BUILD_DIR
set -u
program=$1
build=$2
skipped=77

if [ "${VIREON_NETNS_INSIDE:-}" != 1 ]; then
    for flags in -n -rn; do
        if unshare "$flags" true 2>/dev/null; then
            VIREON_NETNS_INSIDE=1 exec unshare "$flags" bash "$0" "$@"
        fi
    done
    echo "skipped: no private network namespace (neither 'unshare -n' nor 'unshare -rn' works here)"
    exit $skipped
fi

ip link set lo up || exit 1
ip route add broadcast 255.255.255.255 dev lo || exit 1
if [ "$(ip -o link | wc -l)" != 1 ] || ! ip -o link | grep -q '^1: lo:'; then
    echo "the namespace holds more than loopback:"; ip -o link
    exit 1
fi

export WINEPREFIX="$build/wineprefix-netns"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi
wineserver -p
trap 'wineserver -k' EXIT
VIREON_NETNS=1 wine "$program"
