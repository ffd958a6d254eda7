#include "platform/afx/Static.h"

#include "platform/afx/win32/Native.h"
#include "platform/afx/win32/WndImpl.h"

namespace afx {

// A static of the system's class: SS_PATHELLIPSIS shortens a path as Windows draws it, and
// Windows paints a new text when it paints the window; nothing is held here.
BOOL CStatic::Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id) {
    return Impl::Create(*this, parent, id, WC_STATICW, text, style, 0, rect);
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
