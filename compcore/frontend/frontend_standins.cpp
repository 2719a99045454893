// STAND-INS of the front end (see frontend_standins.h).
#include "compcore/frontend/frontend_standins.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/function_frames.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/condition_tree.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/function_definition.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/statements.h"
#include "compcore/input/cc_in_standins.h"
#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/unique_label.h"
#include "platform/services/resource_strings.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>


// --- The watch compiler's scope.

uint8_t gWatchScopeUseix = 0;
// Both objects have static storage, so these start values hold before the first function runs: 0
// says that no IX frame is in use, and 2 is one of the two class values. Nothing puts them back
// after a watch, so a value assigned for one stopped function stays in force until it is assigned
// again.
uint8_t gWatchScopeClass = 2;
