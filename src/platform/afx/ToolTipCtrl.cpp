// The tips' texts, kept the same on both halves; each half shows them its own way.

#include "platform/afx/ToolTipCtrl.h"

#include <string>

namespace afx {

std::wstring CToolTipCtrl::GetText(CWnd* control) const {
    auto it = m_mapTexts.find(control);
    return it != m_mapTexts.end() ? it->second : std::wstring();
}

} // namespace afx
