#pragma once

// A dialog's Win32 side: the dialog procedure that feeds the real messages to the dialog's
// message map, the framework's routing of a queued message (the pre-translate hook, then
// IsDialogMessageW), and what the dialog keeps of its window; for the half's own sources only.

#include "platform/afx/Dialog.h"
#include "platform/afx/ResourceTables.h"
#include "platform/afx/win32/Native.h"

#include <memory>
#include <set>

namespace afx {

struct CDialogEx::Impl {
    // The dialog font's base units in device pixels: what dialog units are now, and what the
    // controls were placed with.
    struct Units {
        int x = 6;
        int y = 13;
    };
    Units units;
    Units laidOut;
    std::set<UINT_PTR> timers;

    static INT_PTR CALLBACK Proc(::HWND hwnd, ::UINT message, ::WPARAM wParam, ::LPARAM lParam);
    // Routes one message taken from the thread's queue: to the pre-translate hook of the dialog
    // it is bound for, then to that dialog's keyboard handling, else to its window.
    static void Route(::MSG& msg);
    // The program's dialog that `hwnd` is or lies in; null for any other window.
    static CDialogEx* DialogOf(::HWND hwnd);

    static bool CreateFromTemplate(CDialogEx& dialog);
    // Creates the control of a template item.
    static std::unique_ptr<CWnd> CreateControl(CDialogEx& dialog, const DialogItem& item);
    static BOOL Initialise(CDialogEx& dialog, ::HWND hwnd);
    static INT_PTR ColorControl(CDialogEx& dialog, ::UINT message, ::HDC dc, ::HWND control);
    static void ScrollIntoView(CDialogEx& dialog, ::HWND control);
    static void PlaceOnScreen(CDialogEx& dialog, const DialogTemplate& dialogTemplate);
    // Paints a static or edit where Windows would not paint it as the layer promises
    // (ControlPaint.cpp).
    static ::LRESULT CALLBACK PaintProc(::HWND control, ::UINT message, ::WPARAM wParam,
                                        ::LPARAM lParam, ::UINT_PTR id, ::DWORD_PTR data);
    static void WatchPaint(::HWND control);
};

} // namespace afx
