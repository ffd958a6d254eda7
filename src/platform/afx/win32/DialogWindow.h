#pragma once

// The dialog's window on this half: the dialog procedure that feeds the real messages to the
// dialog's message map, and the framework's routing of a queued message (the pre-translate
// hook, then IsDialogMessageW); for the half's own sources only.

#include "platform/afx/Dialog.h"
#include "platform/afx/ResourceTables.h"
#include "platform/afx/win32/Native.h"

namespace afx {

class DialogWindow {
public:
    static INT_PTR CALLBACK Proc(::HWND hwnd, ::UINT message, ::WPARAM wParam, ::LPARAM lParam);
    // Routes one message taken from the thread's queue: to the pre-translate hook of the dialog
    // it is bound for, then to that dialog's keyboard handling, else to its window.
    static void Route(::MSG& msg);
    // The program's dialog that `hwnd` is or lies in; null for any other window.
    static CDialogEx* DialogOf(::HWND hwnd);

private:
    static BOOL Initialise(CDialogEx& dialog, ::HWND hwnd);
    static INT_PTR ColorControl(CDialogEx& dialog, ::UINT message, ::HDC dc, ::HWND control);
    static void ScrollIntoView(CDialogEx& dialog, ::HWND control);
    static void PlaceOnScreen(CDialogEx& dialog, const DialogTemplate& dialogTemplate);
};

} // namespace afx
