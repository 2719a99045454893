// One function definition or prototype at file level: the symbol and its
// prototype record, the parameters' frame offsets, the entry code (frame or
// cofunction instance), the root entry stub of an xmem function, the body,
// the implicit return, and the records of the map file and function map.
#pragma once

#include "compcore/frontend/declarator_record.h"

#include <cstdint>
#include <vector>

struct symbol;

// After a function declarator (declaratorKind 2: the parameter list is still
// open). placement: the declaration's (0 root, 2 xmem, 4 or 128 anymem).
// 0 when no body followed and the list was not an old-style name list
// (the caller goes on with its declarator list), else 1.
int compileFunctionDefinition(int declaratorKind, int16_t baseType, int storageClass, int placement);
// The frame offset of the first parameter.
int16_t firstParameterOffset();
// Gives the parameters their offsets (gParameterBytes, gStructReturnOffset),
// the register locals their static addresses, and lists the parameters for
// the map file as "function:parameter".
void layoutParameters();
// The epilog of a cofunction, at its first return.
void emitCofunctionEpilog(bool singleUser);

// The declarator of the function being defined.
extern DeclaratorRecord gFunctionDeclarator;
// The parameters of the function being defined, in declaration order.
extern std::vector<symbol*> gFunctionParameters;
