// The statement marks (see statement_marks.h).
#include "compcore/frontend/statement_marks.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/qn_string.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/diag/cc_er.h"
#include "compcore/frontend/function_state.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/breakpoints.h"

void emitStatementMark(uint16_t line, uint16_t column)
{
    if (column == 0)
        column = currentSourceColumn();
    if ((line != gLastMarkLine || column != gLastMarkColumn) && functionHasStep() && !gWatchScopeOnly) {
        // An unchanged address means nothing was emitted since the previous mark, so the nop keeps
        // the two rst instructions from being adjacent.
        if (currentCodeAddress() == gLastMarkEnd)
            emitAsmLine("nop");
        // Taken before the rst is emitted, this is the address of the instruction itself, while
        // the span gets the address behind it.
        gLastMarkRst = currentCodeAddress();
        emitRst28();
        markStatementSpan(QnString(getErrorFileName()), line, column, currentCodeAddress());
    }
    // Remembered even when no mark was emitted, so a second call for the same position adds
    // nothing.
    gLastMarkLine = line;
    gLastMarkColumn = column;
    gLastMarkEnd = currentCodeAddress();
}

void emitStatementMarkAtCursor(uint16_t column)
{
    skipBlanks();
    emitStatementMark(currentSourceLine(), column);
}
