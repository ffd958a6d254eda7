// What a dialog does the same on both halves: the default handlers, and commands and messages
// routed through the message map.

#include "platform/afx/Dialog.h"

namespace afx {

void CDialogEx::UnregisterControl(CWnd* control) {
    // Comparing the pointer matters when a newer control has taken over the same identifier: the
    // old one's departure must not remove the new entry.
    if (auto it = m_mapControls.find(control->GetDlgCtrlID());
        it != m_mapControls.end() && it->second == control) {
        m_mapControls.erase(it);
    }
}

// The font stays the dialog's own, so the pointer is good only as long as the dialog lives.
CFont* CDialogEx::GetFont() const {
    return const_cast<CFont*>(&m_fntDialog);
}

BOOL CDialogEx::OnInitDialog() {
    return 1;
}

BOOL CDialogEx::PreTranslateMessage(MSG* /*msg*/) {
    return 0;
}

void CDialogEx::OnOK() {
    EndDialog(IDOK);
}

void CDialogEx::OnCancel() {
    EndDialog(IDCANCEL);
}

// Static because a reference is returned. With this empty map every command and message falls
// through to the default handling.
const MessageMap& CDialogEx::GetMessageMap() const {
    static const MessageMap empty;
    return empty;
}

// The first matching entry wins and both ends of its range count, so a narrow range must stand
// before a wider one that overlaps it.
void CDialogEx::SendCommand(UINT id, UINT code) {
    for (const MessageMapEntry& entry : GetMessageMap()) {
        if (entry.message == WM_COMMAND && entry.code == code && id >= entry.idFirst &&
            id <= entry.idLast) {
            entry.handler(*this, id, 0);
            return;
        }
    }
    // Reached only without a matching entry: a map entry for a click on IDOK replaces OnOK
    // altogether.
    if (code == BN_CLICKED && id == static_cast<UINT>(IDOK)) {
        OnOK();
    } else if (code == BN_CLICKED && id == static_cast<UINT>(IDCANCEL)) {
        OnCancel();
    }
}

LRESULT CDialogEx::SendMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
    for (const MessageMapEntry& entry : GetMessageMap()) {
        if (entry.message == message) {
            return entry.handler(*this, wParam, lParam);
        }
    }
    switch (message) {
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), HIWORD(wParam), nullptr);
        break;
    case WM_SIZE:
        // The size comes packed in lParam: 0x03000400 gives a width of 1024 and a height of 768.
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<WPARAM>(lParam)),
               HIWORD(static_cast<WPARAM>(lParam)));
        break;
    case WM_PAINT:
        OnPaint();
        break;
    case WM_DPICHANGED:
        // Here lParam carries a pointer, so the sender's rectangle must outlive the call.
        OnDpiChanged(LOWORD(wParam), reinterpret_cast<const CRect*>(lParam));
        break;
    default:
        break;
    }
    return 0;
}

HBRUSH CDialogEx::OnCtlColor(CDC* /*dc*/, CWnd* /*control*/, UINT /*kind*/) {
    return nullptr;
}

void CDialogEx::OnVScroll(UINT /*code*/, UINT /*pos*/, CScrollBar* /*scrollBar*/) {}

void CDialogEx::OnSize(UINT /*type*/, int /*cx*/, int /*cy*/) {}

} // namespace afx
