#!/usr/bin/env bash
# The layout check on small trees of its own: a clean tree passes; an include
# of an area above, of an area outside the DEPENDS, and a cycle of DEPENDS are
# each named with the file and line.
set -euo pipefail
check="$(dirname "$0")/../../tools/check-areas"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

area() { # area FOLDER NAME [DEPENDS...]
    local folder="$tree/$1" name="$2"; shift 2
    mkdir -p "$folder"
    echo "vireon_area($name DEPENDS $* user32)" >"$folder/CMakeLists.txt"
}
area platform/base base
area gui/low low base
area gui/high high low
mkdir -p "$tree/compcore" "$tree/gui/high/part"
echo '#pragma once' >"$tree/platform/base/base.h"
echo '#pragma once' >"$tree/gui/low/low.h"
echo '#pragma once' >"$tree/gui/high/high.h"
echo '#pragma once' >"$tree/compcore/core.h"
printf '#include "gui/low/low.h"\n#include "platform/base/base.h"\n#include <string>\n' >"$tree/gui/high/part/a.cpp"
printf '#include "gui/low/low.h"\n#include "missing/file.h"\n' >"$tree/gui/low/low.cpp"

out="$("$check" "$tree")" || fail "a clean tree is refused: $out"

# Upward: the low area reaches for a header of the high one.
printf '\n#include "gui/high/high.h"\n' >>"$tree/gui/low/low.cpp"
if out="$("$check" "$tree")"; then fail "an upward include passes"; fi
grep -q '^gui/low/low.cpp:3: includes gui/high/high.h: area high lies above low$' <<<"$out" ||
    fail "the upward include is not named: $out"
printf '#include "gui/low/low.h"\n' >"$tree/gui/low/low.cpp"

# Undeclared: compcore is in no DEPENDS of the tree.
printf '#include "compcore/core.h"\n' >"$tree/gui/high/part/b.h"
if out="$("$check" "$tree")"; then fail "an include outside the DEPENDS passes"; fi
grep -q '^gui/high/part/b.h:1: includes compcore/core.h: area compcore is not in the DEPENDS of high$' <<<"$out" ||
    fail "the undeclared include is not named: $out"
rm "$tree/gui/high/part/b.h"

# A cycle of DEPENDS, even with no include along it.
area platform/base base high
if out="$("$check" "$tree")"; then fail "a cycle of DEPENDS passes"; fi
grep -q '^DEPENDS cycle: base -> high -> low -> base$' <<<"$out" || fail "the cycle is not named: $out"
echo "ok: the layout check passes a clean tree and names an upward include, an undeclared one and a cycle"
