// The common dialogs of the shell.
#include "gui/app/file_dialogs.h"

namespace {

// While null, the system's own dialog is used; the same holds for the save function below.
OpenFileNameFunction gOpenFileName = nullptr;
OpenFileNameFunction gSaveFileName = nullptr;

} // namespace

// False covers both Cancel and a dialog that failed; the record carries the choice back to the
// caller.
bool showOpenFileDialog(OPENFILENAMEA& record)
{
    return (gOpenFileName ? gOpenFileName(&record) : GetOpenFileNameA(&record)) != FALSE;
}

bool showSaveFileDialog(OPENFILENAMEA& record)
{
    return (gSaveFileName ? gSaveFileName(&record) : GetSaveFileNameA(&record)) != FALSE;
}

// The caller gets the previous function so that it can put it back; null restores the system
// dialog.
OpenFileNameFunction setOpenFileNameFunction(OpenFileNameFunction function)
{
    OpenFileNameFunction previous = gOpenFileName;
    gOpenFileName = function;
    return previous;
}

OpenFileNameFunction setSaveFileNameFunction(OpenFileNameFunction function)
{
    OpenFileNameFunction previous = gSaveFileName;
    gSaveFileName = function;
    return previous;
}
