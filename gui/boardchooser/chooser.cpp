// The chooser's dialog and its one export.
#include "gui/boardchooser/board_list.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kBoardList = 101;
constexpr const char* kListFile = "TargetlessBoards.txt";

HINSTANCE gModule = nullptr;

// What one run of the dialog works on.
struct Choice {
    std::vector<TargetlessBoard> boards;
    void* result;
};

// The list file beside this library.
std::string listPath()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(gModule, path, sizeof path);
    char* slash = std::strrchr(path, '\\');
    if (slash)
        slash[1] = '\0';
    else
        path[0] = '\0';
    return std::string(path) + kListFile;
}

// OK takes the selected board; without one the dialog stays.
void accept(HWND dialog, Choice& choice)
{
    const LRESULT selected = SendDlgItemMessageA(dialog, kBoardList, LB_GETCURSEL, 0, 0);
    if (selected < 0 || static_cast<size_t>(selected) >= choice.boards.size()) {
        MessageBeep(MB_ICONASTERISK);
        return;
    }
    std::memcpy(choice.result, &choice.boards[static_cast<size_t>(selected)], sizeof(TargetlessBoard));
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK chooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* choice = reinterpret_cast<Choice*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        choice = reinterpret_cast<Choice*>(lParam);
        for (const TargetlessBoard& board : choice->boards)
            SendDlgItemMessageA(dialog, kBoardList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(board.description));
        if (!choice->boards.empty())
            SendDlgItemMessageA(dialog, kBoardList, LB_SETCURSEL, 0, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == kBoardList && HIWORD(wParam) == LBN_DBLCLK)) {
            accept(dialog, *choice);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        gModule = instance;
    return TRUE;
}

// Shows the boards over the owner; on OK copies the chosen board's 276-byte
// record into the buffer and answers TRUE. The settings root is not used:
// the list comes from the file beside the library.
extern "C" __declspec(dllexport) BOOL _ShowTC(const char*, void* board, HWND owner)
{
    if (!board)
        return FALSE;
    Choice choice{readBoardListFile(listPath()), board};
    return DialogBoxParamA(gModule, "DIALOG_BOARDS", owner, chooserProc, reinterpret_cast<LPARAM>(&choice)) == IDOK;
}
