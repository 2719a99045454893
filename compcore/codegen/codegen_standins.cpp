// STAND-INS of the code generator (see codegen_standins.h).
#include "compcore/codegen/codegen_standins.h"

#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/operand.h"

