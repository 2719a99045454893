// The watch lists of a source: the watch expressions, compiled by the IDE's
// own compiler in the scope of the function where the program stopped and
// run by the target's debug kernel at every stop, and the history of the
// expressions entered.
#pragma once

#include "compcore/base/addr24.h"
#include "gui/textstore/watch_format.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cWatchList {
public:
    class cWatch {
    public:
        cWatch(std::string expression, bool forTarget);

        // Compiles "dkDoWatchExpression(<expression>);" in the scope of the
        // function that holds PC (else of main) into the watch code area
        // and registers the code with the target. Nothing for a watch that
        // is not for the target. A compile failure throws xWatch. A watch
        // the user adds (not one compiled again with its list) compiled in
        // main's scope while PC lies outside every function is said to be
        // doubtful when it reads main's locals.
        void compile(bool added = true);
        // The watch's expression, type and value texts; index is its place
        // in the list, which is its record in the target's results.
        WatchTexts texts(int index);
        // The watch's line of the watch window in the wide columns.
        void format(char* buffer, std::size_t size, int index);

        const std::string& expression() const { return expression_; }
        bool isCompiled() const { return compiled_; }
        void markUncompiled() { compiled_ = false; }
        // Where the watch code area stood before this watch's compile.
        ADDR24 positionBefore() const { return positionBefore_; }
        // The start of the function whose scope the watch was compiled in.
        ADDR24 scopeStart() const { return scopeStart_; }
        // Non-zero: the value means something only while PC lies in that
        // function.
        std::uint16_t scopeFlag() const { return scopeFlag_; }

    private:
        std::uint8_t result_[10] = {};   // status, type code, declarator, value
        std::string expression_;
        std::string typeText_;
        ADDR24 scopeStart_ = gNullAddress;
        ADDR24 positionBefore_ = gNullAddress;
        std::uint8_t typeIndex_ = 0;
        std::uint16_t scopeFlag_ = 0;
        bool compiled_ = false;
        bool forTarget_;
    };

    struct cNode {
        std::unique_ptr<cWatch> watch;
        cNode* prev;
        cNode* next;
    };

    explicit cWatchList(bool forTarget = false);
    ~cWatchList();
    cWatchList(const cWatchList&) = delete;
    cWatchList& operator=(const cWatchList&) = delete;

    // Inserts before the index (negative: at the end). In a compiled list
    // the new watch is compiled at once; when that fails it goes again and
    // the exception passes on.
    void insert(int index, const char* text);
    void remove(int index);
    int count() const { return count_; }
    // The expression, or an empty text when the index is out of range.
    std::string expressionAt(int index) const;
    // The index of the watch with that exact expression; -1 when none.
    int indexOf(const char* text) const;
    cWatch* watchAt(int index) const;
    void formatAt(int index, char* buffer, std::size_t size);
    // The texts of the watch's line; empty ones when out of range.
    WatchTexts textsAt(int index);
    // Compiles every watch, dropping those that do not compile (the program
    // no longer has their names), and marks the list compiled; the dropped
    // watches' expressions, for the user to be told.
    std::vector<std::string> compileAll();
    void markUncompiled();
    void clear();
    bool isCompiled() const { return compiled_; }
    // New watches are compiled for the target (the watch list) or not (the
    // expression history).
    void setCompileForTarget(bool forTarget) { forTarget_ = forTarget; }

private:
    cNode* nodeAt(int index) const;
    void unlink(cNode* node);

    cNode sentinel_;
    int count_ = 0;
    bool compiled_ = false;
    bool forTarget_;
};

// The watch code area: the page and offset where the next watch's code goes.
ADDR24 watchCodePosition();
void setWatchCodePosition(ADDR24 position);
// Back to the start of the area (every watch of the target is gone).
void resetWatchCodeArea();
// True when the address lies inside the watch code area of the last compile.
bool inWatchCodeArea(ADDR24 position);
