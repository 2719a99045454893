// The stack window: 16-bit words of the target's stack with their
// addresses, below the execution point; while it is open the target sends
// the stack words with every stop.
#pragma once

#include "gui/textwin/vrxcirc.h"

#include <cstdint>

struct TargetRegisters;

class cTextStack : public cTextCircular {
public:
    // Asks the target for the stack words at every stop.
    explicit cTextStack(TWindow* parent);

    void applyDisplayOptions() override;
    // Turns the target's stack words off.
    bool CanClose() override;

protected:
    void SetupWindow() override;
    const TResponseTable& GetResponseTable() const override;

private:
    void cmHelp();
};

// The words of a STACKDATA payload (byte count / 2 of them) from SP up.
void showStackWords(cTextStack& window, const TargetRegisters& registers, const uint8_t* words, uint16_t count);
// Reads `wordCount` words at SP from the target's memory and lists them.
void showStackFromMemory(cTextStack& window, const TargetRegisters& registers, uint16_t wordCount);
