// The one road by which every modal message box of the system is shown, so
// that tests can record boxes instead of waiting for a user.
#pragma once

#include <windows.h>

// Shows a modal message box (MessageBoxExA semantics) and returns its answer.
using ModalBoxFunction = int (*)(HWND owner, const char* text, const char* caption,
                                 UINT style);

int showModalBox(HWND owner, const char* text, const char* caption, UINT style);

// Replaces the function that shows boxes; returns the one used before.
ModalBoxFunction setModalBoxFunction(ModalBoxFunction function);

// A message box over the active window with an OK button only.
void showMessageBox(const char* text, const char* caption);
