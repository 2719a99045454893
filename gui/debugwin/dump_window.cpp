// The dump window.
#include "gui/debugwin/dump_window.h"

#include "compcore/base/exceptions.h"
#include "compcore/link/tc_requests.h"
#include "compcore/tables/compiler_options.h"
#include "gui/textstore/buffer_notice.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/window_settings.h"

#include <algorithm>
#include <cstring>

uint32_t gDumpPhysicalAddress = 0;
ADDR24 gDumpLogicalAddress = {0, 0, 0};
bool gDumpShowPage = false;
bool gDumpPhysicalMode = false;
bool gDumpCodeSpace = false;
uint8_t gDumpData[kDumpBytes] = {};

namespace {

constexpr uint32_t kRowWidth = 73;
constexpr uint32_t kHelpCommand = 123;
constexpr uint32_t kHelpContext = 0x1001000;
// The last line positions (16 bytes a line) of the physical space and of
// the 64 KB logical space, so that 8 lines still fit.
constexpr int kPhysicalLineLimit = 0xFFF8;
constexpr int kLogicalLineLimit = 4088;
constexpr uint32_t kAddressMask = 0xFFFFFF;
// The end of the physical memory the CPUs address: 1 MB.
constexpr uint32_t kPhysicalMemoryEnd = 0x100000;

// Sets a flag for its lifetime, also when an exception passes.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
};

} // namespace

// ---- Lines

ADDR24 dumpAddressMoved(ADDR24 address, int32_t n)
{
    const int32_t offset = int32_t{address.offset} + n;
    const bool inWindow = addr24InXmemWindow(address);
    if (offset >= 0 && offset <= 0xFFFF &&
        inWindow == addr24InXmemWindow(makeAddr24(address.page, static_cast<uint16_t>(offset))))
        return makeAddr24(address.page, static_cast<uint16_t>(offset));
    return addr24Add(address, n);
}

std::string dumpLineText(uint32_t address, const uint8_t* bytes)
{
    char line[96];
    int used = 0;
    if (gDumpPhysicalMode) {
        used = std::snprintf(line, sizeof line, "%06lx ", static_cast<unsigned long>(address));
    } else {
        const ADDR24 logical = toAddr24(address);
        used = gDumpShowPage ? std::snprintf(line, sizeof line, "%02x:%04x ", logical.page, logical.offset)
                             : std::snprintf(line, sizeof line, "%04x ", logical.offset);
    }
    for (int i = 0; i < kDumpRowBytes; ++i)
        used += std::snprintf(line + used, sizeof line - used, "%02X ", bytes[i]);
    for (int i = 0; i < kDumpRowBytes; ++i) {
        const auto c = static_cast<signed char>(bytes[i]);
        line[used++] = c <= 0x20 ? ' ' : static_cast<char>(c);
    }
    line[used] = '\0';
    return line;
}

void formatDumpLine(uint32_t address, const uint8_t* bytes, cTextDump* window, bool toFile, std::FILE* file,
                    int row)
{
    const std::string text = dumpLineText(address, bytes);
    if (window && !toFile)
        window->setLine(row, text.c_str());
    else if (toFile && file)
        std::fprintf(file, "%s\n", text.c_str());
}

void showMemoryDump(uint32_t address, cTextDump* window, bool toFile, std::FILE* file)
{
    if (gDumpPhysicalMode) {
        // Only rows of memory that exists: the board would answer bytes
        // from address 0 under addresses past the end.
        const uint32_t room = address < kPhysicalMemoryEnd ? kPhysicalMemoryEnd - address : 0;
        const int rows = static_cast<int>(std::min<uint32_t>(room / kDumpRowBytes, kDumpRows));
        if (rows > 0)
            tcReadPhysical(address, static_cast<uint16_t>(rows * kDumpRowBytes), gDumpData);
        for (int row = 0; row < rows; ++row)
            formatDumpLine(address + static_cast<uint32_t>(kDumpRowBytes * row), gDumpData + kDumpRowBytes * row,
                           window, toFile, file, row);
        for (int row = rows; window && !toFile && row < kDumpRows; ++row)
            window->setLine(row, "");
        return;
    }
    const ADDR24 start = gDumpLogicalAddress;
    const ADDR24 from = gSeparateInstData && gDumpCodeSpace ? addr24FromPhysical(addr24Physical(start)) : start;
    tcReadLogical(from, kDumpBytes, gDumpData);
    for (int row = 0; row < kDumpRows; ++row)
        formatDumpLine(addr24Value(dumpAddressMoved(start, kDumpRowBytes * row)), gDumpData + kDumpRowBytes * row, window,
                       toFile, file, row);
}

// ---- The window

cTextDump::cTextDump(TWindow* parent) : cTextCircular(parent, kDumpRows, kRowWidth, kDumpRows) {}

void cTextDump::applyDisplayOptions()
{
    const DisplayOptions& options = gDisplayOptions[kDumpDisplay];
    setColors(options.foreground, options.background, options.selectionFg, options.selectionBg);
    setFont(options.font);
}

void cTextDump::SetupWindow()
{
    cTextCircular::SetupWindow();
    applyDisplayOptions();
    if (gDumpPhysicalMode)
        showThumb(static_cast<int>(gDumpPhysicalAddress >> 4), kPhysicalLineLimit);
    if (tcIsConnected())
        readRows();
}

const TResponseTable& cTextDump::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnCommand(kHelpCommand, &cTextDump::cmHelp),
    };
    static const TResponseTable table{&cTextCircular::GetResponseTable(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

void cTextDump::cmHelp()
{
    if (EditorHost* host = editorHost())
        host->showHelp(GetHandle(), kHelpContext);
}

void cTextDump::readRows()
{
    BusyScope busy(busy_);
    try {
        showMemoryDump(gDumpPhysicalAddress, this, false, nullptr);
    } catch (const xErr& error) {
        error.showAsError(bufferNoticeWindow());
    }
}

void cTextDump::showThumb(int position, int limit)
{
    if (!GetHandle())
        return;
    SetScrollRange(SB_VERT, 0, limit, false);
    SetScrollPos(SB_VERT, position, true);
}

void cTextDump::vScroll(int code, int position)
{
    if (busy_ || code == SB_THUMBPOSITION || code >= SB_ENDSCROLL)
        return;
    const bool physical = gDumpPhysicalMode;
    const ADDR24 current = toAddr24(addr24Value(gDumpLogicalAddress) & kAddressMask);
    const uint32_t currentValue = addr24Value(current);
    int limit = kPhysicalLineLimit;
    int line = static_cast<int>(gDumpPhysicalAddress >> 4);
    uint32_t base = 0;
    if (!physical) {
        const uint32_t linear = (uint32_t{current.page} * kXmemPageSize + current.offset) & kPhysicalMask;
        line = static_cast<int>(linear >> 4);
        limit = kLogicalLineLimit;
        base = currentValue - 16u * static_cast<uint32_t>(line);
    }
    int delta = 0;
    switch (code) {
    case SB_LINEUP:
        line = line == 0 ? limit : line - 1;
        delta = -1;
        break;
    case SB_LINEDOWN:
        ++line;
        delta = 1;
        if (line > limit) {
            line = physical ? 0 : 1;
            base = currentValue;
        }
        break;
    case SB_PAGEUP:
        line -= kDumpRows;
        delta = -kDumpRows;
        break;
    case SB_PAGEDOWN:
        line += kDumpRows;
        delta = kDumpRows;
        break;
    case SB_THUMBTRACK:
        line = position;
        break;
    case SB_TOP:
        line = 0;
        base = currentValue;
        break;
    case SB_BOTTOM:
        line = limit;
        break;
    default:
        return;
    }
    if (line > limit)
        line = 0;
    if (line < 0)
        line = limit;
    if (physical)
        gDumpPhysicalAddress = 16u * static_cast<uint32_t>(line);
    else if (gDumpShowPage)
        gDumpLogicalAddress = dumpAddressMoved(current, 16 * delta);
    else
        gDumpLogicalAddress = toAddr24(base + 16u * static_cast<uint32_t>(line));
    if (GetHandle())
        Invalidate(true);
    readRows();
    showThumb(line, limit);
}

void cTextDump::cursorDown()
{
    if (busy_)
        return;
    if (positionLine(getCursor()) >= kDumpRows - 1) {
        vScroll(SB_LINEDOWN, 0);
        vScroll(SB_ENDSCROLL, 0);
        return;
    }
    cTextCircular::cursorDown();
}

void cTextDump::cursorUp()
{
    if (busy_)
        return;
    if (positionLine(getCursor()) == 0) {
        vScroll(SB_LINEUP, 0);
        vScroll(SB_ENDSCROLL, 0);
        return;
    }
    cTextCircular::cursorUp();
}

void cTextDump::pageUp()
{
    if (busy_)
        return;
    vScroll(SB_PAGEUP, 0);
    vScroll(SB_ENDSCROLL, 0);
}

void cTextDump::pageDown()
{
    if (busy_)
        return;
    vScroll(SB_PAGEDOWN, 0);
    vScroll(SB_ENDSCROLL, 0);
}
