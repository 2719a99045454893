// Static locals that an initial value places in the constants: a store to
// one is said with the value that put it there and what to write instead.
#pragma once

#include <string>

struct symbol;
struct object;

// The static local was given the initial value (its text as written).
void noteInitialisedStatic(const symbol* entry, const std::string& initialiser);

// When the operand is such a static local, says that it cannot be changed
// and why, and answers true; otherwise says nothing.
bool reportChangedConstantStatic(const object& op);
