// The common dialogs of the shell.
#include "gui/app/files/file_dialogs.h"

namespace {

// Each show function calls the replacement held here, or the system's ANSI dialog when there is
// none, and turns the BOOL into a bool. The record goes through by reference, so what the dialog
// writes into it reaches the caller. A replacement stays for the whole process until the next set
// call, so whoever sets one keeps the returned function and puts it back.
OpenFileNameFunction gOpenFileName = nullptr;
OpenFileNameFunction gSaveFileName = nullptr;
ChooseFontFunction gChooseFont = nullptr;
ChooseColorFunction gChooseColor = nullptr;

} // namespace

bool showOpenFileDialog(OPENFILENAMEA& record)
{
    // False covers a cancel and a failed dialog alike.
    return (gOpenFileName ? gOpenFileName(&record) : GetOpenFileNameA(&record)) != FALSE;
}

bool showSaveFileDialog(OPENFILENAMEA& record)
{
    return (gSaveFileName ? gSaveFileName(&record) : GetSaveFileNameA(&record)) != FALSE;
}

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

bool showFontDialog(CHOOSEFONTA& record)
{
    return (gChooseFont ? gChooseFont(&record) : ChooseFontA(&record)) != FALSE;
}

bool showColorDialog(CHOOSECOLORA& record)
{
    return (gChooseColor ? gChooseColor(&record) : ChooseColorA(&record)) != FALSE;
}

ChooseFontFunction setChooseFontFunction(ChooseFontFunction function)
{
    ChooseFontFunction previous = gChooseFont;
    gChooseFont = function;
    return previous;
}

ChooseColorFunction setChooseColorFunction(ChooseColorFunction function)
{
    ChooseColorFunction previous = gChooseColor;
    gChooseColor = function;
    return previous;
}
