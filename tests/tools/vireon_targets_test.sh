#!/usr/bin/env bash
# What ./vireon builds before the IDE starts: the program and the language
# library, and no test program (a first start must not wait for the suite).
set -euo pipefail
build_dir="$1"
source "$(dirname "$0")/../../tools/build-env.sh"

commands="$(ninja -C "$build_dir" -t commands "${IDE_TARGETS[@]}")"
fail() { echo "FAILED: $*" >&2; exit 1; }

grep -q 'vireon\.exe' <<<"$commands" || fail "the program is not built"
grep -q 'ENGLISH\.DLL' <<<"$commands" || fail "the language library is not built"
if grep -E '_tests\.exe|googletest|gtest|/tests/' <<<"$commands" | head -3 | grep -q .; then
    fail "a test program or test library is built: $(grep -E '_tests\.exe|googletest|gtest|/tests/' <<<"$commands" | head -1 | cut -c1-200)"
fi
echo "ok: ./vireon builds $(wc -l <<<"$commands") commands, none of them for the tests"
