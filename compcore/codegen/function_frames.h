// Function entry and exit: the frame state of the function being compiled,
// the frame kinds and their run-time frame routines, the prolog and epilog
// objects that emit the code, and the saving of the register variables.
#pragma once

#include <cstdint>

// Frame kind bits.
constexpr uint8_t kFrameUsesIx = 0x01;
constexpr uint8_t kFrameRegisterVariables = 0x08;   // the routine copies the register variables
constexpr uint8_t kFrameSizeOptimised = 0x10;
constexpr uint8_t kFrameThirdOption = 0x16;
constexpr uint8_t kFrameStep = 0x40;
// Extra bit: the register variables are saved inline after the routine.
constexpr uint8_t kExtraSaveInline = 0x08;

struct FunctionFrame {
    int16_t registerSize = 0;
    int16_t localsSize = 0;
    int16_t total = 0;
    uint8_t kind = 0;
    uint8_t extra = 0;
    uint8_t epilogExchange = 0;
    // The bytes the frame reserves below the return address.
    int16_t frameSize() const
    {
        return (kind & kFrameRegisterVariables) || registerSize > 6 ? total : localsSize;
    }
};
extern FunctionFrame gFunctionFrame;

// The entry and exit routines of a frame kind; null names for kind 0 and
// for kinds no routine serves.
struct FrameRoutines {
    uint8_t kind;
    const char* entry;
    const char* exit;
};
const FrameRoutines* frameRoutinesOf(uint8_t kind);

// The steps of a function's entry and exit, in slot order: IX frame, four
// hooks, stack frame, register variables.
class GenericFunctionProlog {
public:
    virtual ~GenericFunctionProlog() = default;
    virtual void ixFrame() = 0;
    virtual void hook1() = 0;
    virtual void hook2() = 0;
    virtual void hook3() = 0;
    virtual void hook4() = 0;
    virtual void stackFrame() = 0;
    virtual void registerVariables() = 0;
};

class GenericFunctionEpilog {
public:
    virtual ~GenericFunctionEpilog() = default;
    virtual void ixFrame() = 0;
    virtual void hook1() = 0;
    virtual void hook2() = 0;
    virtual void hook3() = 0;
    virtual void hook4() = 0;
    virtual void stackFrame() = 0;
    virtual void registerVariables() = 0;
};

// Built when the parameters and locals are known; emits the entry code,
// and finish() the frame routine's call. No code is emitted on destruction:
// an emit can end the compile with an exception, which must never leave a
// destructor.
class FunctionProlog : public GenericFunctionProlog {
public:
    FunctionProlog(int16_t localsSize, int16_t registerSize);
    void finish();
    FunctionProlog(const FunctionProlog&) = delete;
    FunctionProlog& operator=(const FunctionProlog&) = delete;
    void ixFrame() override;
    void hook1() override {}
    void hook2() override {}
    void hook3() override {}
    void hook4() override {}
    void stackFrame() override;
    void registerVariables() override;
};

// Built at every return; hlLive: the value returned is in HL and must
// survive. finish() emits the frame routine's call and the return.
class FunctionEpilog : public GenericFunctionEpilog {
public:
    explicit FunctionEpilog(bool hlLive);
    void finish();
    FunctionEpilog(const FunctionEpilog&) = delete;
    FunctionEpilog& operator=(const FunctionEpilog&) = delete;
    void ixFrame() override;
    void hook1() override {}
    void hook2() override {}
    void hook3() override {}
    void hook4() override {}
    void stackFrame() override;
    void registerVariables() override;
};

// A function's whole entry and exit code.
void emitFunctionProlog(int16_t localsSize, int16_t registerSize);
void emitFunctionEpilog(bool hlLive);

void saveRegisterVariables();
void restoreRegisterVariables();
