// The run-time error report.
#include "gui/app/debugger/runtime_error.h"

#include "compcore/base/exceptions.h"
#include "compcore/diag/cc_er.h"
#include "compcore/frontend/function_state.h"
#include "compcore/link/tc_messages.h"
#include "compcore/tables/breakpoints.h"
#include "compcore/tables/function_map.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/debugger/target_breakpoints.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/textstore/numbered_text.h"
#include "platform/services/resource_strings.h"

// Indexed by code - 228: code 228 gives 788, 229 gives 2093 and 253 gives 825. The numbers have
// gaps and one is out of order, so they cannot be computed from the code. An entry of 0 would read
// as a code without a message.
const std::uint16_t gRunTimeErrorMessages[kLastRunTimeErrorCode - kFirstRunTimeErrorCode + 1] = {
    788, 2093, 789, 790, 791, 792, 793, 794, 795, 796, 797, 798, 799,
    800, 801, 802, 803, 816, 817, 818, 819, 820, 822, 823, 824, 825,
};

namespace {

constexpr std::uint32_t kUnknownCode = 142;
constexpr std::uint32_t kErrorInFile = 143;
constexpr std::uint32_t kErrorAtAddress = 1144;
// HL' from here up names a window address on the page in H; below it, root
// code, which has no page.
constexpr std::uint16_t kWindowStart = 0xE000;
constexpr int kErrorTextSize = 128;

// Holds polling off for the length of a scope, whichever return leaves it. It remembers whether
// polling was on, so that polling which was already off is not started at the end.
class PollingPause {
public:
    PollingPause() : polling_(gMainWindow && gMainWindow->isPolling())
    {
        if (polling_)
            gMainWindow->stopPolling();
    }
    ~PollingPause()
    {
        // The main window is tested again because it may have gone while the scope ran.
        if (polling_ && gMainWindow)
            gMainWindow->startPolling();
    }
    // A copy would start polling a second time when it is destroyed.
    PollingPause(const PollingPause&) = delete;
    PollingPause& operator=(const PollingPause&) = delete;

private:
    bool polling_;
};

} // namespace

std::uint32_t runTimeErrorMessage(int code)
{
    if (code < kFirstRunTimeErrorCode || code > kLastRunTimeErrorCode)
        return 0;
    return gRunTimeErrorMessages[code - kFirstRunTimeErrorCode];
}

std::size_t functionIndexAt(ADDR24 address)
{
    const std::vector<ADDR24>& starts = gFunctionStartTable;
    if (starts.size() < 2)
        return 0;
    // With starts 0x100, 0x180 and 0x200, address 0x1A0 gives 1. An address below the first start
    // matches no pair either and gets the last index, like one in the last function.
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
        if (!addr24Less(address, starts[i]) && addr24Less(address, starts[i + 1]))
            return i;
    return starts.size() - 1;
}

bool checkRunTimeErrorStop(TargetRegisters& registers)
{
    if (isBreakpointOpcodeAt(registers.pc))
        registers.pc.offset = static_cast<std::uint16_t>(registers.pc.offset + 1);
    // Only the offset is compared; the page of the stop plays no part.
    if (registers.pc.offset != gExitFunctionAddress)
        return true;
    // Polling stays off through both the report and the restart.
    PollingPause pause;
    reportRunTimeError(registers.hl, registers.hlAlt);
    if (gStartingProgram)
        return false;
    try {
        startProgram();
    } catch (const xErr&) {
        // The stop display goes on; the next request reports the link.
        return false;
    }
    return true;
}

void reportRunTimeError(std::uint16_t hl, std::uint16_t hlAlt)
{
    // HL = 0x05E4 gives code 0xE4, which is 228, and page 5. The page counts only for a window
    // address: HL' = 0xE123 becomes 05:E123, while HL' = 0x2000 gets page 0.
    const int code = hl & 0xFF;
    const std::uint8_t page = static_cast<std::uint8_t>(hl >> 8);
    const ADDR24 failing = makeAddr24(hlAlt >= kWindowStart ? page : 0, hlAlt);
    const std::uint32_t message = runTimeErrorMessage(code);
    if (message == 0) {
        showMessage(1, "%s", formatNumberedText(kUnknownCode, code).c_str());
        return;
    }
    char text[kErrorTextSize];
    loadResourceStringInto(message, text, sizeof text);
    const std::size_t function = functionIndexAt(failing);
    // Back from the failing address to the statement that holds it; below
    // the start of its function no statement can be the one.
    const bool bounded = gFunctionStartTable.size() >= 2;
    // With fewer than two functions there is no lower bound, and the walk below ends at a
    // statement or at physical address 0.
    const ADDR24 lowest = bounded ? gFunctionStartTable[function] : gNullAddress;
    std::uint16_t line = 0;
    std::uint8_t column = 0;
    QnString file;
    bool found = false;
    ADDR24 statement = failing;
    // Goes back one byte at a time, as the source lookup may know only the address where a
    // statement starts.
    for (ADDR24 at = failing;; at = addr24Add(at, -1)) {
        if (bounded && addr24Less(at, lowest))
            break;
        if (lookupSourceByAddress(at, line, column, file)) {
            found = true;
            statement = at;
            break;
        }
        if (addr24Physical(at) == 0)
            break;
    }
    // File and line are shown only when the byte before the statement lies in the same function. A
    // statement found at the function's very first byte is therefore reported by address, as is a
    // walk that found nothing.
    if (found && functionIndexAt(addr24Add(statement, -1)) == function) {
        showMessage(1, "%s", formatNumberedText(kErrorInFile, text, withoutFolder(file.text()), line).c_str());
        return;
    }
    showMessage(1, "%s", formatNumberedText(kErrorAtAddress, text, static_cast<int>(failing.page),
                                            static_cast<int>(failing.offset)).c_str());
}
