// What the line assembler takes from the expression compiler: "sizeof" in an
// assembly operand and the escapes of a character constant, so that C and
// assembly agree on both.
#include "compcore/asm/asm_frontend.h"
#include "compcore/asm/asm_names.h"

#include "compcore/base/holding.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/literals.h"
#include "compcore/input/source_cursor.h"

#include <cstring>

bool compileAsmSizeof(const char*& cursor, int32_t& value)
{
    // The cursor may stand in a text of the assembler's own, which the
    // position maps of the current line do not describe.
    const bool inCurrentText = cursor >= gLineStart && cursor <= gLineStart + std::strlen(gLineStart);
    Holding<char*> source(gSourceCursor, const_cast<char*>(cursor));
    Holding<ExpandableBuffer<uint16_t>*> lines(gLineMap, inCurrentText ? gLineMap : nullptr);
    Holding<ExpandableBuffer<uint16_t>*> columns(gColumnMap, inCurrentText ? gColumnMap : nullptr);
    ConfinedLine confined;
    object op;
    compileUnaryExpression(op);
    cursor = gSourceCursor;
    value = op.value;
    return op.location == kLocConstant;
}

int readAsmCharacterEscape(const char*& cursor)
{
    return decodeEscape(cursor);
}
