// The operand services of the expression compiler.
#include "compcore/frontend/operand_records.h"

#include "compcore/input/cursor_diagnostics.h"
#include "compcore/tables/tag_tables.h"
#include "platform/services/resource_strings.h"

#include <new>
#include <string>

namespace {

constexpr unsigned kTypeTextFailedText = 5017;
constexpr uint32_t kConstBit = 0x4;
constexpr int kMaxStackOffset = 253;

// Index = type code; every tag code prints as the last entry.
const char* const kTypeNames[17] = {
    "null",   "char",   "int",     "unsigned int", "long",    "unsigned long", "type 6",  "float", "type 8",
    "type 9", "type 10", "label",  "void",         "type 13", "type 14",       "type 15", "struct"};

std::string& sharedTypeText()
{
    static std::string text;
    return text;
}

}  // namespace

// The text lives in one shared string that the next call overwrites, so a message naming two types
// must copy the first before asking for the second.
const char* typeToString(const object& op)
{
    std::string& result = sharedTypeText();
    try {
        const int32_t code = op.type < 0 ? 0 : op.type;
        std::string base = kTypeNames[code > kTypeFirstTag ? kTypeFirstTag : code];
        std::string suffix;
        uint32_t previous = kLevelPlain;
        uint32_t modifier = op.modifier;
        // Levels are read from the low four bits upward, outermost first, each wrapping the suffix
        // built so far.
        for (; firstLevel(modifier) != kLevelPlain; modifier >>= 4) {
            const uint32_t level = firstLevel(modifier);
            switch (level) {
            case kLevelArray:
                suffix = "[]" + suffix;
                break;
            case kLevelPointer:
                suffix = ((modifier >> 4) & kConstBit ? "* const " : "*") + suffix;
                break;
            default:
                // A pointer to a function needs the parentheses: pointer then function on int
                // gives "int(*)()", function then pointer gives "int*()".
                suffix = previous == kLevelPointer ? "(" + suffix + ")()" : suffix + "()";
                break;
            }
            previous = level;
        }
        if (modifier & kConstBit)
            base = "const " + base;
        if (code >= kTypeFirstTag) {
            // A code above INT16_MAX would not survive the cast, so it is not looked up and prints
            // as "struct " with no name.
            const char* tag = code <= INT16_MAX ? getTagName(static_cast<int16_t>(code)) : nullptr;
            base += " ";
            base += tag ? tag : "";
        }
        result = base + suffix;
    } catch (const std::bad_alloc&) {
        // Clearing needs no memory, so the caller gets an empty string, not null or the previous
        // call's text.
        result.clear();
        reportErrorAtCursor("%s", loadResourceString(kTypeTextFailedText));
    }
    return result.c_str();
}

bool isDirectlyStorable(const object& op)
{
    switch (op.location) {
    case kLocConstant:
    case kLocGlobal:
    case kLocLocalStatic:
    case 4:
    case kLocExtern:
        return true;
    case kLocFrame:
        // A nonzero IX offset passes at any size; otherwise only a two-byte operand does, at stack
        // offset 253 but not at 254.
        return ixOffsetOf(op) != 0 || (operandSize(op, 0) == 2 && stackOffsetOf(op) <= kMaxStackOffset);
    default:
        return false;
    }
}
