#include "platform/afx/Static.h"

#include "platform/afx/win32/Native.h"
#include "platform/afx/win32/WndImpl.h"

namespace afx {

// A static of the system's class: SS_PATHELLIPSIS shortens a path as Windows draws it, and
// Windows paints a new text when it paints the window; nothing is held here.
BOOL CStatic::Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id) {
    bool made = false;
    ::HWND hwnd = native::ControlOf(parent, id, WC_STATICW, text, style, 0, rect, &made);
    if (hwnd == nullptr) {
        return 0;
    }
    Impl::Attach(*this, hwnd, id, SiteOf(parent), made);
    return 1;
}

void CStatic::SetWindowTextW(const std::wstring& text) {
    CWnd::SetWindowTextW(text);
}

std::wstring CStatic::GetWindowTextW() const {
    return CWnd::GetWindowTextW();
}

void CStatic::MoveWindow(const CRect& rect, BOOL repaint) {
    CWnd::MoveWindow(rect, repaint);
}

} // namespace afx
