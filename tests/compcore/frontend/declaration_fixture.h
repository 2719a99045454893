// Test support of the declaration parsers: compile tables and emit caches as
// a compile has them (root constants at 0x9000, root variables below
// 0xD000), and declarations read from a text with the storage words and type
// a declaration's front would hand on.
#pragma once

#include "tests/compcore/asm/asm_fixture.h"

#include "compcore/frontend/declarator_record.h"

#include <cstdint>
#include <string>

struct symbol;

class DeclarationTest : public AsmTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the cursor on the text, the end of the text ending the input.
    void source(const std::string& text);
    // Reads declarations from the text to its end, each as storage words,
    // a type (a type word or a typedef name) and a declarator list ended by
    // ";": the answers of the last declareList. Inside a function when
    // local is set.
    int16_t declare(const std::string& text, bool local = false);
    // The symbol of the name, local first; null when none.
    static symbol* find(const char* name);
    // The bytes of the root constants from the address to the current end.
    static Bytes constantsFrom(ADDR24 start);
    // The numbers of the listed messages, in list order.
    static std::vector<unsigned> numbers();
    // gDeclarator's derivation kinds from the lowest nibble (e.g. "12").
    static std::string levels(uint32_t modifier);

    // Enter a function (locals, local tags) and leave it again.
    static void enterFunction();
    static void leaveFunction();
};
