// Test support of the operand record and the moves: the assembler's fixture
// with C text mode, generated lines both recorded and assembled, fresh
// code-generator state, and helpers that define symbols and read back what a
// move emitted.
#pragma once

#include "tests/compcore/asm/asm_fixture.h"

#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/operand_moves.h"
#include "compcore/codegen/pending_push.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class MoveTest : public AsmTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // true: the maker's CPU; false: the Z180.
    static void useCpu(bool maker);
    // A file-level symbol with its flag bits added.
    static symbol* define(const char* name, int32_t type, uint32_t modifier = 0, uint16_t flags = 0,
                          uint16_t kind = kKindGlobal, std::vector<uint16_t> dimensions = {});
    static void place(symbol* entry, uint16_t address) { entry->address = makeAddr24(0, address); }
    // A placed file-level variable at 0x9234.
    static object staticVariable(const char* name, int32_t type, uint16_t flags = 0);
    // A frame local of the user's (with its symbol) at the offset.
    static object frameLocal(int32_t type, int32_t offset);
    // An lvalue whose address is in HL.
    static object lvalueInHl(int32_t type);
    // A value in the primary register.
    static object inRegister(int32_t type);

    static void clearMessages() { clearErrorList(); }
    // From now on, code() and lines() answer what was emitted after this point.
    static void mark();
    static Bytes code();
    static Strings lines();
};

Bytes bytes(std::initializer_list<int> values);
