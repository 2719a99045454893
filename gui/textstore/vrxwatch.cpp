// The watch lists of a source, and the compile of one watch expression.
#include "gui/textstore/vrxwatch.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/origins.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/compile_pass.h"
#include "compcore/driver/watch_compile_guard.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/memory_directives.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/line_supplier.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/function_map.h"
#include "compcore/tables/tag_tables.h"
#include "gui/textstore/watch_format.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <windows.h>

#include <string>
#include <utility>

namespace {

// Compiles watch expressions as one-statement compiler inputs and turns the target's result
// records into texts for the watch window. A compile picks a scope from PC, emits code at the
// current position of the watch code area and registers that code with the target; texts later
// fetches the result by list index. The compile works through global compiler state that the guard
// restores, while the area position is put back only on failure. The list is a ring of owned nodes
// around a sentinel, and its compiled flag decides whether an inserted watch is compiled at once.
constexpr const char* kSourceName = "gui\\common\\vrxwatch";
constexpr std::int32_t kNoScopeLine = 325;
constexpr std::int32_t kNotCompiledLine = 361;
constexpr std::uint32_t kNoScopeText = 5064;
constexpr std::uint32_t kNotCompiledText = 5065;
constexpr std::uint32_t kMainScopeText = 778;
constexpr std::uint32_t kWarningCaption = 5001;
// With kStatementEnd this wraps the expression: count becomes dkDoWatchExpression(count);
constexpr const char* kStatementStart = "dkDoWatchExpression(";
constexpr const char* kStatementEnd = ");";
constexpr const char* kFallbackScope = "main";

// The compiler in its watch mode for one watch: the statement is its only
// input line. The guard, made first, puts back everything the compile
// changes, however it ends.
class WatchCompileScope {
public:
    explicit WatchCompileScope(const std::string& statement)
    {
        gWatchCompileMode = 1;
        // Only the pointer is stored, so the string must outlive this object; compile declares it
        // ahead of the scope for that reason.
        gLineArray[0] = statement.c_str();
        gLineArray[1] = nullptr;
    }

private:
    WatchCompileGuard guard_;
};

// The start of the function that holds the address (null when none); the
// last answer is kept until the address changes.
ADDR24 functionStartAt(ADDR24 address)
{
    // Lies outside the 24-bit address range, so the first call does a lookup.
    static std::uint32_t cachedAddress = 0xFFFFFFFFu;
    static ADDR24 cachedStart = gNullAddress;
    if (addr24Value(address) != cachedAddress) {
        cachedAddress = addr24Value(address);
        // Preset to null, so a lookup that writes nothing does not leave the previous function's
        // start in the cache.
        cachedStart = gNullAddress;
        CompilePassValues pass{};
        getFunctionInfoAt(address, &pass, &cachedStart);
    }
    return cachedStart;
}

std::uint32_t declaratorOf(const std::uint8_t* result)
{
    // Bytes 2 to 5 hold the declarator, low byte first: 02 00 00 00 gives 2, a single pointer
    // level.
    return static_cast<std::uint32_t>(result[2]) | static_cast<std::uint32_t>(result[3]) << 8 |
           static_cast<std::uint32_t>(result[4]) << 16 | static_cast<std::uint32_t>(result[5]) << 24;
}

void readTargetString(std::uint16_t pointer, std::uint8_t* bytes)
{
    // The pointer has only 16 bits, so the page comes from the watch code area. The buffer must
    // have room for kWatchStringBytes, as that many are requested wherever the string ends.
    tcReadLogical(makeAddr24(watchCodePosition().page, pointer), kWatchStringBytes, bytes);
}

} // namespace

// ---- The watch code area

ADDR24 watchCodePosition()
{
    const EmitCache* area = gCacheSelection.watchCode;
    return area ? area->current() : gNullAddress;
}

void setWatchCodePosition(ADDR24 position)
{
    if (EmitCache* area = gCacheSelection.watchCode)
        area->setAddress(position);
}

void resetWatchCodeArea()
{
    EmitCache* area = gCacheSelection.watchCode;
    if (!area)
        return;
    // Kept as a reference because the test below compares identity: the address of gNullOrigin
    // means that no origin was given, and a copy would not match it.
    const OriginDirective& origin = area->origin();
    area->setAddress(&origin == &gNullOrigin ? makeAddr24(0, gCompileInfo.watchCodeStart) : origin.start);
}

bool inWatchCodeArea(ADDR24 position)
{
    // Both ends belong to the area, and only the offset is compared. An area whose start equals
    // its end counts as empty and contains nothing.
    return gCompileInfo.watchCodeStart < gCompileInfo.watchCodeEnd && position.offset >= gCompileInfo.watchCodeStart &&
           position.offset <= gCompileInfo.watchCodeEnd;
}

// ---- One watch

cWatchList::cWatch::cWatch(std::string expression, bool forTarget)
    : expression_(std::move(expression)), forTarget_(forTarget)
{
}

void cWatchList::cWatch::compile(bool added)
{
    if (!forTarget_)
        return;
    // texts fills the type only while it is empty, so a type left from an earlier compile would go
    // on being shown.
    typeText_.clear();
    typeIndex_ = 0;
    // Cleared before anything can throw, so a failed compile leaves the watch without a value to
    // fetch.
    compiled_ = false;
    positionBefore_ = watchCodePosition();

    const std::string statement = kStatementStart + expression_ + kStatementEnd;
    std::uint16_t result = 0;
    bool inMain = false;
    try {
        const WatchCompileScope scope(statement);
        // The scope: the function that holds PC, else main. A function's
        // record keeps the line and column where its declaration starts.
        ADDR24 scopeAddress = gTargetRegisters.pc;
        std::uint16_t line = 0;
        std::uint8_t column = 0;
        getFunctionFlagsAt(scopeAddress, &line, &column);
        // A line still at 0 means that no function was found. Main is tried next, and if that
        // leaves 0 too there is no scope to compile in.
        if (line == 0) {
            inMain = true;
            scopeAddress = findFunctionAddress(kFallbackScope);
            if (scopeAddress != gNullAddress)
                getFunctionFlagsAt(scopeAddress, &line, &column);
        }
        if (line == 0)
            throw xWatch(kNoScopeText, kSourceName, kNoScopeLine);

        CompilePassValues pass{};
        ADDR24 start = gNullAddress;
        std::uint8_t storageClass = gWatchScopeClass;
        getFunctionInfoAt(scopeAddress, &pass, &start, &storageClass);
        // Kept for texts, which compares it with the start of the function at PC.
        scopeStart_ = start;
        if (addr24InXmemWindow(start) && gCacheSelection.xmemCode)
            gCacheSelection.xmemCode->setAddress(start);
        gWatchScopeUseix = (gDefaultFunctionFlags[1] & kFunctionUseIxBit) ? 1 : 0;
        gWatchScopeClass = storageClass;
        setCurrentDefaultClass(static_cast<std::int8_t>(storageClass));
        // The input starts afresh at the function: the program compile left
        // the end of its input behind.
        resetSourceInput(line, column);
        resetPreprocessorInput();

        // The watch's variables go below the program's.
        result = compilePass(toAddr24(static_cast<std::uint32_t>(pass.first)),
                             toAddr24(static_cast<std::uint32_t>(pass.second)),
                             toAddr24(static_cast<std::uint32_t>(pass.third)),
                             toAddr24(static_cast<std::uint32_t>(pass.fourth)), positionBefore_,
                             gCompileInfo.dataEnd, kPassWatch);
        // The pass reports failure as 0; other results carry the scope flag, taken below.
        if (result == 0)
            throw xWatch(loadResourceString(kNotCompiledText), kSourceName, kNotCompiledLine);
        const ADDR24 end = watchCodePosition();
        // The code's length is the distance the position moved: from offset 0x8000 to 0x8012 it is
        // 18 bytes. Registering inside the try block makes a failure here rewind the position as
        // well.
        tcAddWatch(positionBefore_.page, positionBefore_.offset,
                   static_cast<std::uint8_t>(addr24Diff(end, positionBefore_)));
    } catch (...) {
        // Gives back the room of any code already emitted, so the next watch starts at the same
        // place.
        setWatchCodePosition(positionBefore_);
        throw;
    }
    compiled_ = true;
    // A result of 1 gives flag 0, a watch valid wherever PC stands; 2 gives flag 1, a watch shown
    // only while PC is in its scope function.
    scopeFlag_ = static_cast<std::uint16_t>(result - 1);
    // Said of a watch the user adds; a restored one waits for its values
    // until the program stands in main, as every watch of a local does.
    if (added && inMain && result > 1)
        showModalBox(GetActiveWindow(), std::string(loadResourceString(kMainScopeText)).c_str(),
                     std::string(loadResourceString(kWarningCaption)).c_str(), MB_OK | MB_ICONWARNING);
}

WatchTexts cWatchList::cWatch::texts(int index)
{
    std::string value = kNoWatchValue;
    // The function lookup is skipped for a watch with flag 0.
    const bool inScope = scopeFlag_ == 0 || addr24Value(functionStartAt(gTargetRegisters.pc)) ==
                                                 addr24Value(scopeStart_);
    // Out of scope the value falls back to kNoWatchValue, but a type learned at an earlier stop is
    // still shown.
    if (compiled_ && inScope) {
        tcCopyWatchResult(static_cast<std::uint16_t>(index), result_);
        typeIndex_ = watchTypeIndex(result_[1]);
        const std::uint32_t declarator = declaratorOf(result_);
        // Type code 0 is no result of this watch yet (the window may show
        // before the board ran the watches): its type is not kept.
        if (typeText_.empty() && result_[1] != 0)
            typeText_ = watchTypeText(result_[1], declarator, getTagName(result_[1]));
        // The value takes the last four of the ten result bytes. The reader is called only for a
        // plain char pointer.
        value = watchValueText(typeIndex_, declarator, result_ + 6, readTargetString);
    }
    return WatchTexts{expression_, typeText_.empty() ? kNoWatchValue : typeText_, value};
}

void cWatchList::cWatch::format(char* buffer, std::size_t size, int index)
{
    const WatchTexts shown = texts(index);
    formatWatchLine(buffer, size, shown.expression.c_str(), shown.type.c_str(), shown.value.c_str());
}

// ---- The list

cWatchList::cWatchList(bool forTarget) : forTarget_(forTarget)
{
    // An empty list is the sentinel linked to itself, so insert and unlink need no case for the
    // first or last node. The sentinel holds no watch, and walks must stop before using it.
    sentinel_.prev = sentinel_.next = &sentinel_;
}

cWatchList::~cWatchList()
{
    clear();
}

cWatchList::cNode* cWatchList::nodeAt(int index) const
{
    if (index < 0 || index >= count_)
        return nullptr;
    // Index 0 is the node after the sentinel; index 2 takes two more steps.
    cNode* node = sentinel_.next;
    while (index-- > 0)
        node = node->next;
    return node;
}

void cWatchList::unlink(cNode* node)
{
    // The node must be a real one, not the sentinel. Deleting it destroys its watch too, so
    // callers read what they still need beforehand.
    node->prev->next = node->next;
    node->next->prev = node->prev;
    --count_;
    delete node;
}

void cWatchList::insert(int index, const char* text)
{
    // An index at or past the count finds no node and so also inserts at the end.
    cNode* before = index < 0 ? nullptr : nodeAt(index);
    if (!before)
        before = &sentinel_;
    auto* node = new cNode{std::make_unique<cWatch>(text ? text : "", forTarget_), before->prev, before};
    // Must come before the next line: once before->prev is the new node, this would link the node
    // to itself and cut the list.
    before->prev->next = node;
    before->prev = node;
    ++count_;
    // A watch in an uncompiled list waits for compileAll.
    if (!compiled_)
        return;
    try {
        node->watch->compile();
    } catch (...) {
        unlink(node);
        throw;
    }
}

void cWatchList::remove(int index)
{
    if (cNode* node = nodeAt(index))
        unlink(node);
}

std::string cWatchList::expressionAt(int index) const
{
    const cNode* node = nodeAt(index);
    return node ? node->watch->expression() : std::string();
}

int cWatchList::indexOf(const char* text) const
{
    int index = 0;
    // The first of several equal expressions wins, and null matches an empty one.
    for (const cNode* node = sentinel_.next; node != &sentinel_; node = node->next, ++index)
        if (node->watch->expression() == (text ? text : ""))
            return index;
    return -1;
}

cWatchList::cWatch* cWatchList::watchAt(int index) const
{
    const cNode* node = nodeAt(index);
    // The list keeps ownership; the pointer ends with the node.
    return node ? node->watch.get() : nullptr;
}

void cWatchList::formatAt(int index, char* buffer, std::size_t size)
{
    if (cNode* node = nodeAt(index))
        node->watch->format(buffer, size, index);
    else if (size > 0)
        buffer[0] = '\0';
}

WatchTexts cWatchList::textsAt(int index)
{
    cNode* node = nodeAt(index);
    return node ? node->watch->texts(index) : WatchTexts{};
}

std::vector<std::string> cWatchList::compileAll()
{
    std::vector<std::string> dropped;
    for (cNode* node = sentinel_.next; node != &sentinel_;) {
        // Read before the compile, because unlink may delete the node.
        cNode* next = node->next;
        try {
            // Passing false keeps the doubtful-scope message box away. List order matters: the
            // watches are registered in the order of the indices by which texts asks for results.
            node->watch->compile(false);
        } catch (const xWatch&) {
            // A watch that no longer compiles (the program changed) goes.
            dropped.push_back(node->watch->expression());
            unlink(node);
        }
        node = next;
    }
    compiled_ = true;
    if (EmitCache* area = gCacheSelection.watchCode)
        area->flush();
    return dropped;
}

void cWatchList::markUncompiled()
{
    // Both levels are cleared: the list's flag stops insert from compiling, and each watch's flag
    // stops texts from fetching results.
    compiled_ = false;
    for (cNode* node = sentinel_.next; node != &sentinel_; node = node->next)
        node->watch->markUncompiled();
}

void cWatchList::clear()
{
    // The compiled flag stays as it is, so a watch inserted into a cleared compiled list is still
    // compiled at once.
    while (sentinel_.next != &sentinel_)
        unlink(sentinel_.next);
}
