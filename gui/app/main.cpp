// The Windows entry of the program.
#include "gui/app/shell/vrxapp.h"

#include <windows.h>

#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return OwlMain(__argc, __argv);
}
