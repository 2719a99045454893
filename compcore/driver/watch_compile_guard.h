// The compiler state a watch compile borrows. A watch is compiled by the same
// compiler that compiled the program, in the program's own tables, and it may
// end at any point with an error: whatever it changed must be as before once
// it ends, or the next watch and the next program compile start from the
// remains of a half-compiled function.
#pragma once

#include <memory>

// Takes a copy of every piece of state a watch compile changes when made and
// puts each back when it goes, whether the compile ended normally or by an
// exception: the modes and watch-scope switches, the function being compiled
// and its frame, the pass switches and the error-seen flag, the code and data
// caches of the program and their selection, the stub directories, the table
// of compiled-function starts, the input position with its block and
// condition stacks and its line readers, the generated-label counter, and
// the global symbols whole. The watch code area is the watch's own: a
// compile that succeeded leaves it where it put it, a failed one as it was.
class WatchCompileGuard {
public:
    WatchCompileGuard();
    ~WatchCompileGuard();
    WatchCompileGuard(const WatchCompileGuard&) = delete;
    WatchCompileGuard& operator=(const WatchCompileGuard&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
    int exceptions_;
};
