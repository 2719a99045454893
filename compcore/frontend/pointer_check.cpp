// The run-time pointer check before a store through a computed address.
#include "compcore/frontend/pointer_check.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/register_sets.h"
#include "compcore/tables/unique_label.h"

#include <algorithm>
#include <cstdint>
#include <string>

// The run-time pointer check before a store through HL: the byte of the
// page table that the high byte of the address selects is read, and
// "bound_e" is called with the address when its bit 0 is clear. The check
// uses instructions only the maker's CPU has.
void emitPointerCheck()
{
    if (gTargetCpuFlag != 1)
        return;
    const uint32_t table = addr24Physical(gMemoryMap.xmemCodeBoundary);
    const int middle = static_cast<int>((table >> 8) & 0xFF);
    {
        // The check reads the table through DE: a long or float value
        // waiting in BC:DE is pushed first. (A char waiting in A went to the
        // stack when the address was put in HL.)
        PrimaryRegister de;
        de.setFixed(kRegisterDE);
        const PreventRegisterCollision keep(de, nullptr);
    }
    emitAsmLine("ex de, hl");
    if (middle != 0)
        emitAsmLine("ld h, %d", middle);
    else
        emitAsmLine("bool hl");
    emitAsmLine("ld l, d");
    if (table >= 0xFFFF)
        emitAsmLine("ld a, %d", static_cast<int>((table >> 16) & 0xFF));
    else
        emitAsmLine("xor a");
    emitAsmLine("ldp hl, (hl)");
    emitAsmLine("rr hl");
    emitAsmLine("ex de, hl");
    // The line assembler reads no name that starts with '.'.
    std::string label = makeUniqueLabel(".VRLAB");
    std::replace(label.begin(), label.end(), '.', '_');
    emitAsmLine("jp c, %s", label.c_str());
    emitAsmLine("call bound_e");
    defineAsmLabel(label.c_str(), gCurrentCodeCache->current(), false);
}

