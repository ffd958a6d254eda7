#pragma once

// The user-interface calls of the Windows API that the program makes: message boxes, cursors,
// icons, the message queue and the common controls.

#include "platform/afx/AfxTypes.h"

#include <string>

namespace afx {

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

int AfxMessageBox(const std::wstring& text, UINT type = MB_OK);

// Cursors: IDC_WAIT shows the wait cursor over the whole program until IDC_ARROW.
inline const wchar_t* const IDC_ARROW = L"IDC_ARROW";
inline const wchar_t* const IDC_WAIT = L"IDC_WAIT";
HCURSOR LoadCursorW(void* instance, const wchar_t* name);
HCURSOR SetCursor(HCURSOR cursor);

HICON LoadIconW(UINT id);

// Handles every pending event of the thread; always reports an empty queue afterwards. With a
// window, only that window's timers and input act meanwhile; every other window's wait.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
// Puts a message in a dialog's queue and returns at once; from any thread. The dialog's message
// map handles it on the user-interface thread, in the order of posting. False when the window is
// gone: the message is dropped, as Windows drops it.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
inline constexpr UINT PM_REMOVE = 0x0001;

} // namespace afx
