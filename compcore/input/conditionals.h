// Conditional compilation: the stack of open "#if" groups and the reader of
// the next logical line that the open groups let through.
#pragma once

#include <cstdint>
#include <vector>

// One open conditional group.
struct ConditionEntry {
    uint8_t taken;            // 1 while the group's current branch passes its lines
    uint8_t hadTakenBranch;   // a branch of this group has been taken
    uint32_t line;            // the line of the "#if" that opened the group
};

// The open groups, innermost last. A value type: the front end copies and
// assigns it whole when it looks ahead.
class ConditionStack {
public:
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    const ConditionEntry& top() const { return entries_.back(); }
    void push(uint8_t taken, uint8_t hadTakenBranch, uint32_t line) { entries_.push_back({taken, hadTakenBranch, line}); }
    ConditionEntry pop()
    {
        const ConditionEntry entry = entries_.back();
        entries_.pop_back();
        return entry;
    }
    void clear() { entries_.clear(); }
    // True when lines pass: no open group, or the innermost one is taken.
    bool passesLines() const { return entries_.empty() || entries_.back().taken; }
    bool operator==(const ConditionStack& other) const;

private:
    std::vector<ConditionEntry> entries_;
};

extern ConditionStack gConditionStack;

// True while the condition of an "#if" or "#elif" is computed: its
// messages say what #if does where C reads the text otherwise.
bool readingIfCondition();

// Reads logical lines until one passes conditional compilation and leaves
// the cursor at its start; conditional directive lines are never returned.
void readLogicalLine();

// At the end of the program file: each group still open is an error at the
// file's last line that names the line of its "#if", and the groups are
// closed, so that the code read after the program is not governed by them.
void reportOpenConditionals();

// One reset of the input state for a new compile: the physical line, the end
// of input and the open conditional groups.
void resetPreprocessorInput();
