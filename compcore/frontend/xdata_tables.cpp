// xstring and xdata tables (see xdata_tables.h).
#include "compcore/frontend/xdata_tables.h"

#include "compcore/base/addr24.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/origins.h"
#include "compcore/driver/compile_info.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/image/image_log.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"

#include <algorithm>
#include <cstring>
#include <vector>

uint32_t gXdataPosition = 0;
uint32_t gXdataTop = 0;
uint32_t gXdataLimit = 0;

namespace {

constexpr unsigned kTableTooLargeText = 433;
constexpr unsigned kNotConstantText = 427;
constexpr unsigned kNoSizeText = 501;
constexpr unsigned kTooManyStringsText = 614;
constexpr unsigned kBracketFormText = 2055;

// Bit 0 of gCompileOutputFlags: the memory layout comes from the limits.
constexpr uint8_t kOutputLayoutFromLimits = 0x01;

// The name's type and kind: a global unsigned long.
constexpr int16_t kUnsignedLongType = 5;
constexpr uint16_t kGlobalKind = 1;
constexpr uint8_t kExternKind = 252;

// Strings of one xstring: the table holds 1024 entries, the 1023rd string
// fills it.
constexpr int kStringTableEntries = 1024;
constexpr int kStringsKept = kStringTableEntries - 1;
// One string with its zero: at most 255 characters.
constexpr int16_t kStringBufferSize = 256;

// Fixup flags of an address element: an ordinary label, and a function whose
// root entry is not known yet (the reference may be met again when its stub
// is placed).
constexpr int32_t kLabelFlags = kFixupLocal | kFixupGlobal;
constexpr int32_t kPendingFunctionFlags = kFixupLocal | kFixupGlobal | kFixupRedefinable;

// The largest piece handed to the image writer at once.
constexpr uint32_t kWritePiece = 0x8000;

bool codeInXmem()
{
    return gCurrentCodeCache && addr24InXmemWindow(gCurrentCodeCache->current());
}

uint32_t xmemPhysical()
{
    return addr24Physical(currentXmemAddress());
}

// The code position the table interrupted: xmem code, else root code.
void returnToCode(bool xmem)
{
    setEmitAddress(xmem ? currentXmemAddress() : gCacheSelection.rootCode->current());
}

// Writes the bytes at the physical address in pieces the writer takes.
void writeTable(uint32_t physical, const std::vector<uint8_t>& bytes)
{
    for (uint32_t done = 0; done < bytes.size();) {
        const uint32_t piece = std::min<uint32_t>(kWritePiece, static_cast<uint32_t>(bytes.size()) - done);
        writeTargetBytes(static_cast<uint16_t>(piece), addr24FromPhysical(physical + done), bytes.data() + done);
        done += piece;
    }
}

void appendLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool atInputEnd()
{
    return *gSourceCursor == 0 && gEndOfInput;
}

// Bytes of a constant element by its type; 0 for a type without size.
int constantSize(int32_t type)
{
    switch (type) {
    case kTypeChar:
        return 1;
    case kTypeInt:
    case kTypeUnsigned:
        return 2;
    case kTypeLong:
    case kTypeUnsignedLong:
    case kTypeFloat:
        return 4;
    default:
        return 0;
    }
}

// Skips what stands where a separator or a string belongs, so that a body
// always moves on: a word that starts with a digit whole (skipWordOrRun
// leaves the cursor on it), else the word or run of other characters.
void skipOffendingText()
{
    if (isIdentifierChar(*gSourceCursor) && !isIdentifierStart(*gSourceCursor)) {
        while (isIdentifierChar(*gSourceCursor))
            takeSourceChar();
        if (static_cast<unsigned char>(*gSourceCursor) <= 32)
            skipBlanks();
        return;
    }
    skipWordOrRun();
}

// The element "\"" expected: the one character as the expected text.
void reportQuoteExpected()
{
    reportExpectedWord("\"");
}

// The 2-byte address of a static object operand; a label still to come is
// recorded as a fixup at the block's current length.
uint16_t staticAddress(const object& op, size_t at, std::vector<xFixInfo>& fixups)
{
    symbol* entry = op.symbol;
    if (!entry)
        return static_cast<uint16_t>(op.value);
    const auto offset = static_cast<int32_t>(at);
    if (firstLevel(entry->modifier) == kLevelFunction) {
        const ADDR24 address = entry->address;
        if (address.offset != 0 && !addr24InXmemWindow(address))
            return address.offset;
        if (address.offset != 0 && entry->stubAddress.offset != 0)
            return entry->stubAddress.offset;
        entry->refFlags |= kSymbolAddressTaken;
        if (address.offset != 0) {
            // An xmem function without its root stub: patched when the stub
            // is placed.
            gPendingRootStubs.push_back(entry);
            fixups.push_back(xFixInfo{entry->name, offset, kPendingFunctionFlags, 0});
        } else {
            // Not defined yet: patched with its entry when it is defined.
            fixups.push_back(xFixInfo{entry->name, offset, kLabelFlags, 0});
        }
        return 0;
    }
    if (entry->kind == kExternKind) {
        fixups.push_back(xFixInfo{entry->name, offset, kLabelFlags, op.value});
        return 0;
    }
    return static_cast<uint16_t>(entry->address.offset + op.value);
}

// Whether the text from `start` to the cursor is one character constant
// alone: such an element is packed as the one byte it stands for.
bool isLoneCharacterConstant(const char* start)
{
    if (*start != '\'')
        return false;
    const char* p = start + 1;
    while (*p && *p != '\'') {
        if (*p == '\\' && p[1])
            ++p;
        ++p;
    }
    if (*p != '\'' || p >= gSourceCursor)
        return false;
    for (++p; p < gSourceCursor; ++p)
        if (!isBlankChar(*p))
            return false;
    return true;
}

// One xdata element into the block; false after an error of its own.
bool appendElement(const object& op, std::vector<uint8_t>& block, std::vector<xFixInfo>& fixups)
{
    if (op.symbol == &gLiteralLabelSymbol && op.literalText) {
        block.insert(block.end(), op.literalText->begin(), op.literalText->end());
        block.push_back(0);
        return true;
    }
    switch (op.location) {
    case kLocConstant: {
        const int size = constantSize(op.type);
        if (size == 0) {
            reportNumberedError(kNoSizeText);
            return false;
        }
        appendLittleEndian(block, static_cast<uint32_t>(op.value), size);
        return true;
    }
    case kLocFrame:
    case kLocStack:
    case kLocPrimary:
        reportNumberedError(kNotConstantText);
        return false;
    default: {
        const size_t at = block.size();
        appendLittleEndian(block, staticAddress(op, at, fixups), 2);
        return true;
    }
    }
}

}  // namespace

void reserveXmemSpace(uint32_t count)
{
    EmitCache& cache = *gCacheSelection.xmemCode;
    gXdataPosition = xmemPhysical();
    // A chain of following origins ends at the latest after every directive.
    for (uint32_t hops = 0;; ++hops) {
        const OriginDirective& origin = cache.origin();
        const int32_t size = origin.size;
        const ADDR24 last = cache.direction() >= 0 ? addr24Add(origin.start, size - 1)
                                                   : addr24Add(origin.start, 1 - size);
        if (size > 0 && uint64_t{addr24Physical(last)} + 1 >= uint64_t{gXdataPosition} + count)
            break;
        const OriginDirective* next = followingOrigin(origin);
        if (!next || hops >= gOriginContainer.size()) {
            reportNumberedError(kTableTooLargeText);
            break;
        }
        selectOrigin(gOriginContainer.find(next->name));
        gXdataPosition = xmemPhysical();
    }
    setEmitAddress(addr24FromPhysical(gXdataPosition));
}

void initXdataArea(uint32_t limit)
{
    gXdataLimit = limit;
    gXdataTop = currentXdataAddress();
    gXdataPosition = gXdataTop;
}

uint32_t currentXdataAddress()
{
    if (gCompileOutputFlags & kOutputLayoutFromLimits)
        return gCompileInfo.xdataBase;
    return xmemPhysical();
}

uint32_t compileXstringBody()
{
    const bool xmem = codeInXmem();
    gXdataPosition = xmemPhysical();
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets;
    bool first = true;
    for (;;) {
        skipBlanks();
        if (matchToken("}"))
            break;
        if (atInputEnd()) {
            reportExpectedWord("}");
            break;
        }
        if (!first && !matchToken(","))
            reportExpectedWord(",");
        skipBlanks();
        if (*gSourceCursor != '"') {
            reportQuoteExpected();
            if (!atInputEnd() && *gSourceCursor != '}')
                skipOffendingText();
            first = false;
            continue;
        }
        first = false;
        takeSourceChar();
        char text[kStringBufferSize];
        const char* const end = readTextUntil(text, kStringBufferSize, '"');
        if (static_cast<int>(offsets.size()) >= kStringsKept)
            continue;
        offsets.push_back(static_cast<uint32_t>(data.size()));
        data.insert(data.end(), reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(end));
        if (static_cast<int>(offsets.size()) == kStringsKept)
            reportNumberedError(kTooManyStringsText);
    }

    reserveXmemSpace(static_cast<uint32_t>(data.size()));
    writeTable(gXdataPosition, data);
    for (uint32_t& offset : offsets)
        offset += gXdataPosition;
    gXdataPosition += static_cast<uint32_t>(data.size());
    setEmitAddress(addr24FromPhysical(gXdataPosition));

    std::vector<uint8_t> table;
    for (uint32_t address : offsets)
        appendLittleEndian(table, address, 4);
    reserveXmemSpace(static_cast<uint32_t>(table.size()));
    const uint32_t result = gXdataPosition;
    writeTable(gXdataPosition, table);
    gXdataPosition += static_cast<uint32_t>(table.size());
    setEmitAddress(addr24FromPhysical(gXdataPosition));

    returnToCode(xmem);
    return result;
}

uint32_t compileXdataBody()
{
    const bool xmem = codeInXmem();
    gXdataPosition = xmemPhysical();
    std::vector<uint8_t> block;
    std::vector<xFixInfo> fixups;
    int errors = 0;
    bool separated = true;   // at the start, or after ","
    bool first = true;
    for (;;) {
        skipBlanks();
        if (first || !separated) {
            if (matchToken("}"))
                break;
        }
        if (atInputEnd()) {
            reportExpectedWord("}");
            ++errors;
            break;
        }
        if (!separated) {
            reportExpectedWord(", / {");
            ++errors;
            skipOffendingText();
            continue;
        }
        first = false;
        object op;
        skipBlanks();
        const char* const elementStart = gSourceCursor;
        compileAssignmentExpression(op, 0, true, false);
        if (op.location == kLocConstant && op.type == kTypeInt && isLoneCharacterConstant(elementStart))
            op.type = kTypeChar;
        skipBlanks();
        separated = matchToken(",") != 0;
        if (!appendElement(op, block, fixups))
            ++errors;
    }

    reserveXmemSpace(static_cast<uint32_t>(block.size()));
    const uint32_t result = errors ? 0 : gXdataPosition;
    for (const xFixInfo& fix : fixups) {
        const ADDR24 patch = addr24FromPhysical(gXdataPosition + static_cast<uint32_t>(fix.offset));
        const LabelReference answer = referenceLabel(fix.name.c_str(), patch, static_cast<uint32_t>(fix.flags),
                                                     static_cast<uint16_t>(fix.addend), 0, nullptr);
        const uint16_t value = answer.defined ? static_cast<uint16_t>(answer.address.offset + fix.addend) : 0;
        block[static_cast<size_t>(fix.offset)] = static_cast<uint8_t>(value & 0xFF);
        block[static_cast<size_t>(fix.offset) + 1] = static_cast<uint8_t>(value >> 8);
    }
    writeTable(gXdataPosition, block);
    gXdataPosition += static_cast<uint32_t>(block.size());
    setEmitAddress(addr24FromPhysical(gXdataPosition));
    returnToCode(xmem);
    return result;
}

int compileXdataDeclaration()
{
    const bool xmem = codeInXmem();
    skipBlanks();
    char name[kIdentifierBufferSize] = {};
    uint32_t value = 0;
    if (matchToken("xstring")) {
        readIdentifier(name, 1);
        skipBlanks();
        if (matchToken("{"))
            value = compileXstringBody();
        else
            reportExpectedWord("{...}");
    } else if (matchToken("xdata")) {
        readIdentifier(name, 1);
        skipBlanks();
        if (matchToken("{")) {
            value = compileXdataBody();
        } else if (*gSourceCursor == '[') {
            reportNumberedError(kBracketFormText);
        } else {
            reportExpectedWord("{...} / [...]");
        }
    } else {
        return 0;
    }
    skipBlanks();
    if (!matchToken(";"))
        reportExpectedWord(";");
    if (name[0] == 0) {
        reportExpectedWord("name");
        return 1;
    }

    symbol* entry = defineSymbol(name, 0, kUnsignedLongType, 0, kGlobalKind, nullptr, 0);
    if (!entry)
        return 1;
    setEmitAddress(gCacheSelection.rootCode->current());
    EmitCache& constants = *gCacheSelection.rootConstants;
    entry->address = constants.current();
    defineLabel(name, entry->address, kFixupGlobal);
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    constants.putBytes(bytes, 4);
    if (xmem)
        setEmitAddress(currentXmemAddress());
    return 1;
}
