// The blocks the text ahead closes (see braces_ahead.h).
#include "compcore/frontend/braces_ahead.h"

#include "compcore/base/compile_modes.h"
#include "compcore/driver/compile_info.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/source_cursor.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Counts the braces of C text line by line: those in comments, string and
// character constants, directives and assembly blocks do not count.
class BraceCounter {
public:
    explicit BraceCounter(size_t open) : depth_(static_cast<long>(open)) {}

    // Reads one line; true once the open blocks have all closed.
    bool closedBy(const char* text, bool lineStart)
    {
        const char* p = text;
        if (lineStart && !inComment_) {
            while (*p == ' ' || *p == '\t')
                ++p;
            if (inAsm_) {
                if (std::strncmp(p, "#endasm", 7) == 0)
                    inAsm_ = false;
                return false;
            }
            if (*p == '#') {
                if (std::strncmp(p, "#asm", 4) == 0)
                    inAsm_ = true;
                return false;
            }
        } else if (inAsm_) {
            return false;
        }
        for (; *p; ++p) {
            if (inComment_) {
                if (p[0] == '*' && p[1] == '/') {
                    inComment_ = false;
                    ++p;
                }
                continue;
            }
            if (p[0] == '/' && p[1] == '*') {
                inComment_ = true;
                ++p;
            } else if (p[0] == '/' && p[1] == '/') {
                return false;
            } else if (*p == '"' || *p == '\'') {
                // A constant ends with its quote or, unfinished, with the line.
                const char quote = *p;
                for (++p; *p && *p != quote && *p != '\n'; ++p)
                    if (*p == '\\' && p[1])
                        ++p;
                if (!*p)
                    return false;
            } else if (*p == '{') {
                ++depth_;
            } else if (*p == '}' && --depth_ == 0) {
                return true;
            }
        }
        return false;
    }

private:
    long depth_;
    bool inComment_ = false;
    bool inAsm_ = false;
};

}  // namespace

BracesAhead bracesAhead(size_t open)
{
    // Only the program's own file can be read ahead; a line already read
    // ahead of the cursor (a macro's name at a line's end) would be missed.
    if (gInputState != kInputProgram || !gProgramStream || gTempCompileMode || gWatchCompileMode ||
        (gLineBuffer && gLineBuffer->lineAlreadyBuilt))
        return BracesAhead::Unknown;
    BraceCounter counter(open);
    if (counter.closedBy(gSourceCursor, false))
        return BracesAhead::Close;
    FILE* const stream = gProgramStream;
    const long position = std::ftell(stream);
    if (position < 0)
        return BracesAhead::Unknown;
    BracesAhead ahead = BracesAhead::StayOpen;
    std::vector<char> line(kSupplierLineSize);
    bool lineStart = true;
    while (std::fgets(line.data(), static_cast<int>(line.size()), stream)) {
        if (counter.closedBy(line.data(), lineStart)) {
            ahead = BracesAhead::Close;
            break;
        }
        const size_t length = std::strlen(line.data());
        lineStart = length > 0 && line[length - 1] == '\n';
    }
    std::clearerr(stream);
    std::fseek(stream, position, SEEK_SET);
    return ahead;
}
