/*
 * Drives the system's progress bar: creation goes through the shared Impl::Create, range and
 * position travel as messages, and without a window SetRange32 does nothing and SetPos returns 0
 * instead of the previous position.
 */
#include "platform/afx/ProgressCtrl.h"

#include "platform/afx/win32/Native.h"
#include "platform/afx/win32/WndImpl.h"

namespace afx {

BOOL CProgressCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    return Impl::Create(*this, parent, id, PROGRESS_CLASSW, L"", style, 0, rect);
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    if (::HWND hwnd = native::H(GetSafeHwnd())) {
        ::SendMessageW(hwnd, PBM_SETRANGE32, static_cast<::WPARAM>(lower), upper);
    }
}

int CProgressCtrl::SetPos(int pos) {
    ::HWND hwnd = native::H(GetSafeHwnd());
    return hwnd != nullptr
               ? static_cast<int>(::SendMessageW(hwnd, PBM_SETPOS, static_cast<::WPARAM>(pos), 0))
               : 0;
}

} // namespace afx
