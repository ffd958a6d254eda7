/*
 * Wraps a native BUTTON window whose check state lives in the window itself and is read and set by
 * messages, while text calls pass straight to CWnd.
 */
#include "platform/afx/Button.h"

#include "platform/afx/win32/Native.h"
#include "platform/afx/win32/WndImpl.h"

namespace afx {

BOOL CButton::Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id) {
    return Impl::Create(*this, parent, id, WC_BUTTONW, text, style, 0, rect);
}

int CButton::GetCheck() const {
    ::HWND hwnd = native::H(GetSafeHwnd());
    // Without a window the answer is 0, the same as BST_UNCHECKED.
    return hwnd != nullptr ? static_cast<int>(::SendMessageW(hwnd, BM_GETCHECK, 0, 0)) : 0;
}

// BM_SETCHECK raises no BN_CLICKED: only a user's click does.
void CButton::SetCheck(int state) {
    // A state set before the window exists is dropped, not kept for Create.
    if (::HWND hwnd = native::H(GetSafeHwnd())) {
        ::SendMessageW(hwnd, BM_SETCHECK, static_cast<::WPARAM>(state), 0);
    }
}

void CButton::SetWindowTextW(const std::wstring& text) {
    CWnd::SetWindowTextW(text);
}

std::wstring CButton::GetWindowTextW() const {
    return CWnd::GetWindowTextW();
}

bool CButton::HasOwnName() const {
    return true;
}

} // namespace afx
