// Static locals that an initial value places in the constants: a store to
// one is said with the value that put it there and what to write instead.
#pragma once

#include <string>

struct symbol;
struct object;

// A static local declared: with the initial value that places it in the
// constants (its text as written), or empty when it has none.
void noteStaticLocal(const symbol* entry, const std::string& initialiser);

// When the operand is such a static local, says that it cannot be changed
// and why, and answers true; otherwise says nothing.
bool reportChangedConstantStatic(const object& op);
