#include "platform/afx/Edit.h"

#include "platform/afx/win32/Native.h"
#include "platform/afx/win32/WndImpl.h"

namespace afx {

BOOL CEdit::CreateEx(DWORD exStyle, const wchar_t* className, const std::wstring& text, DWORD style,
                     const CRect& rect, CWnd* parent, UINT id) {
    return Impl::Create(*this, parent, id, className != nullptr ? className : WC_EDITW, text, style,
                        exStyle, rect);
}

// The edit raises EN_UPDATE and EN_CHANGE itself before WM_SETTEXT returns.
void CEdit::SetWindowTextW(const std::wstring& text) {
    CWnd::SetWindowTextW(text);
}

std::wstring CEdit::GetWindowTextW() const {
    return CWnd::GetWindowTextW();
}

UINT CEdit::GetCtlColorKind() const {
    ::HWND hwnd = native::H(GetSafeHwnd());
    bool asStatic = hwnd != nullptr && (!::IsWindowEnabled(hwnd) ||
                                        (::GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_READONLY) != 0);
    return asStatic ? 6 : 1; // CTLCOLOR_STATIC, CTLCOLOR_EDIT
}

// EN_KILLFOCUS comes from the edit itself.
void CEdit::OnFocusLost() {}

} // namespace afx
