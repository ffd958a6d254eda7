/*
 * Shows progress on a QProgressBar without its percentage text. Create attaches the bar, and later
 * calls do nothing when there is none.
 */
#include "platform/afx/ProgressCtrl.h"

#include "platform/afx/ControlSite.h"
#include "platform/afx/qt/WndImpl.h"

#include <QProgressBar>

namespace afx {

BOOL CProgressCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    CControlSite* site = SiteOf(parent);
    if (site == nullptr) {
        return 0;
    }
    auto* bar = new QProgressBar(ClientWidgetOf(parent));
    bar->setTextVisible(false);
    PlaceControl(bar, style, rect);
    AttachWidget(*this, bar, id, site, false);
    return 1;
}

// Qt resets the bar when its value falls outside the new range, so set the range before the
// position.
void CProgressCtrl::SetRange32(int lower, int upper) {
    if (auto* bar = qobject_cast<QProgressBar*>(WidgetOf(this))) {
        bar->setRange(lower, upper);
    }
}

// Returns the position from before the call, or 0 without a bar.
int CProgressCtrl::SetPos(int pos) {
    auto* bar = qobject_cast<QProgressBar*>(WidgetOf(this));
    if (bar == nullptr) {
        return 0;
    }
    int previous = bar->value();
    bar->setValue(pos);
    return previous;
}

} // namespace afx
