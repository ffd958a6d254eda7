// What a window does the same on both halves: its site, the notices it sends there, its font.

#include "platform/afx/Wnd.h"

#include "platform/afx/ControlSite.h"

namespace afx {

void CWnd::NotifyParent(UINT code) {
    if (m_pSite != nullptr) {
        m_pSite->SendCommand(m_nID, code);
    }
}

CControlSite* CWnd::SiteOf(CWnd* parent) {
    return parent != nullptr ? parent->GetControlSite() : nullptr;
}

CWnd* CWnd::GetDlgItem(UINT /*id*/) const {
    return nullptr;
}

CFont* CWnd::GetFont() const {
    return m_pSite != nullptr ? m_pSite->GetDialogFont() : nullptr;
}

} // namespace afx
