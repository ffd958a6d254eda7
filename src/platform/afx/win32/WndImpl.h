#pragma once

// A window's Win32 side: the system's window behind the object; for the half's own sources
// only.

#include "platform/afx/Wnd.h"
#include "platform/afx/win32/Native.h"

namespace afx {

struct CWnd::Impl {
    bool ownsWindow = false; // destroyed with the object (a control the dialog added)

    // Makes `wnd` the object of `hwnd`, control `id` of the dialog `site` (none for a
    // top-level window), whose notifications go to that dialog's message map; a null handle
    // leaves the object without a window.
    static void Attach(CWnd& wnd, ::HWND hwnd, UINT id, CControlSite* site, bool ownsWindow);
    // Makes `wnd` control `id` of the dialog `parent`, found or made by native::ControlOf, and
    // attaches it; 0 where there is no such control.
    static BOOL Create(CWnd& wnd, CWnd* parent, UINT id, const wchar_t* cls,
                       const std::wstring& text, DWORD style, DWORD exStyle, const CRect& rect);
};

} // namespace afx
