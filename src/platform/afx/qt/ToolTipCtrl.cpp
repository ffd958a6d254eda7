/*
 * Keeps one tip text for each control and hands it to Qt as the widget's tooltip. Texts stay
 * stored while the tips are off, so Activate can put them back.
 */
#include "platform/afx/ToolTipCtrl.h"

#include "platform/afx/qt/QtBridge.h"
#include "platform/afx/qt/WndImpl.h"

#include <QWidget>

namespace afx {

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD /*style*/) {
    m_pParent = parent;
    return parent != nullptr;
}

BOOL CToolTipCtrl::AddTool(CWnd* control, const std::wstring& text) {
    if (control == nullptr) {
        return 0;
    }
    m_mapTexts[control] = text;
    Apply(control);
    return 1;
}

void CToolTipCtrl::Activate(BOOL activate) {
    m_bActive = activate != 0;
    for (const auto& entry : m_mapTexts) {
        Apply(entry.first);
    }
}

void CToolTipCtrl::RelayEvent(MSG* /*msg*/) {
    // Qt shows the tips of the widgets by itself.
}

void CToolTipCtrl::Apply(CWnd* control) const {
    if (QWidget* widget = WidgetOf(control)) {
        // With the tips off the widget gets an empty text, for which Qt shows no tip.
        widget->setToolTip(m_bActive ? ToQString(GetText(control)) : QString());
    }
}

} // namespace afx
