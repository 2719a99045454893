// The last guard of the frames' and the main window's commands.
#include "gui/app/shell/command_guard.h"

#include "compcore/base/exceptions.h"
#include "platform/services/busy_lines.h"

namespace {

constexpr const char* kSourceFile = "gui\\app\\command_guard";

// A report that fails itself is dropped: the guard never throws.
void report(HWND owner, const xErr& error)
{
    try {
        closeBusyBox();
        error.showAsError(owner);
    } catch (...) {
    }
}

} // namespace

void runGuardedCommand(HWND owner, const std::function<void()>& command)
{
    try {
        command();
    } catch (const xUserCancel&) {
        try {
            closeBusyBox();
        } catch (...) {
        }
    } catch (const xErr& error) {
        report(owner, error);
    } catch (...) {
        report(owner, xInternal(kSourceFile, __LINE__));
    }
}
