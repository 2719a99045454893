// What the line assembler takes from the C front end: "sizeof" in an
// assembly operand and the escapes of a character constant (so that C and
// assembly agree on both), the C statements of "c" lines, and the function's
// stack and return-value offsets for @SP and @RETVAL.
#include "compcore/asm/asm_frontend.h"
#include "compcore/asm/asm_names.h"

#include "compcore/base/holding.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/statements.h"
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

void compileAsmCStatement(const char* statement)
{
    // The statement stands in the current logical line behind its "c": the
    // rest of the line becomes a block over that "c".
    char* const position = const_cast<char*>(statement) - 1;
    gSourceCursor = position;
    wrapLineAsBlock(position);
    ConfinedLine confined;
    compileStatement();
}

int32_t asmStackOffset()
{
    int32_t offset = gFrameBias;
    if (!functionHasIndirectFrame())
        offset += gStackDepth < 0 ? -gStackDepth : gStackDepth;
    return offset;
}

int32_t asmReturnValueOffset()
{
    return gStructReturnOffset;
}

bool asmTolerateRedefinition()
{
    return false;
}
