// Loading and calling the board chooser library.
#include "gui/app/targetprep/board_chooser.h"

#include "gui/app/shell/registry_settings.h"
#include "platform/services/shell_settings.h"

#include <string>

namespace {

// While null, each call loads the library anew; setTargetlessChooser puts another function in its
// place.
ShowTargetlessChooser gChooser = nullptr;

// The library for the time of one call.
class ChooserLibrary {
public:
    // gExeDir is joined without a separator, so it must already be filled and end in a backslash.
    ChooserLibrary() : module_(LoadLibraryA((std::string(gExeDir) + kBoardChooserLibrary).c_str())) {}
    ~ChooserLibrary()
    {
        if (module_)
            FreeLibrary(module_);
    }
    ChooserLibrary(const ChooserLibrary&) = delete;
    ChooserLibrary& operator=(const ChooserLibrary&) = delete;

    // The pointer is valid only while this object lives, because the destructor unloads the
    // module.
    ShowTargetlessChooser chooser() const
    {
        return module_ ? reinterpret_cast<ShowTargetlessChooser>(
                             reinterpret_cast<void*>(GetProcAddress(module_, "_ShowTC")))
                       : nullptr;
    }

private:
    HMODULE module_;
};

} // namespace

bool chooseTargetlessBoard(HWND owner, TargetlessBoard& board)
{
    // The root of the settings without the version level.
    const char* root = gSettingsSections[0];
    if (gChooser)
        return gChooser(root, &board, owner) != FALSE;
    // Held in a local so that the library stays loaded until the chooser has returned.
    ChooserLibrary library;
    ShowTargetlessChooser chooser = library.chooser();
    // A null chooser gives false before anything touches the board record.
    return chooser && chooser(root, &board, owner) != FALSE;
}

ShowTargetlessChooser setTargetlessChooser(ShowTargetlessChooser chooser)
{
    ShowTargetlessChooser previous = gChooser;
    gChooser = chooser;
    return previous;
}
