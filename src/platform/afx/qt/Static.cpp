/*
 * Shows static text on a StaticLabel, created from the style bits and attached to the control. New
 * texts go through the label's own SetText, which may hold them back to limit painting, so reading
 * the text has to collect a waiting one first. Moves go through the label's Place, because its
 * size is fixed.
 */
#include "platform/afx/Static.h"

#include "platform/afx/ControlSite.h"
#include "platform/afx/qt/QtBridge.h"
#include "platform/afx/qt/StaticLabel.h"
#include "platform/afx/qt/WndImpl.h"

namespace afx {

BOOL CStatic::Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id) {
    CControlSite* site = SiteOf(parent);
    if (site == nullptr) {
        return 0;
    }
    auto* label = new StaticLabel(ToQString(text), ClientWidgetOf(parent));
    label->setTextFormat(Qt::PlainText); // a static control shows its text as it is
    label->setWordWrap(true);
    label->setAlignment(((style & SS_CENTER) != 0 ? Qt::AlignHCenter : Qt::AlignLeft) |
                        Qt::AlignTop);
    label->SetPathEllipsis((style & SS_PATHELLIPSIS) != 0);
    label->setFocusPolicy(Qt::NoFocus);
    PlaceControl(label, style, rect);
    label->Place(ToQRect(rect));
    AttachWidget(*this, label, id, site, false);
    return 1;
}

namespace {

// The static_cast relies on Create having attached a StaticLabel.
StaticLabel* LabelOf(const CStatic* wnd) {
    return static_cast<StaticLabel*>(WidgetOf(wnd));
}

} // namespace

void CStatic::SetWindowTextW(const std::wstring& text) {
    if (StaticLabel* label = LabelOf(this)) {
        label->SetText(text);
    }
}

std::wstring CStatic::GetWindowTextW() const {
    StaticLabel* label = LabelOf(this);
    if (label == nullptr) {
        return {};
    }
    // The newest text may still be waiting in the label; without this call the caller would get
    // the one before it.
    label->TakeWaitingText();
    return FromQString(label->text());
}

void CStatic::MoveWindow(const CRect& rect, BOOL repaint) {
    if (StaticLabel* label = LabelOf(this)) {
        label->Place(ToQRect(rect));
        if (repaint) {
            label->update();
        }
    }
}

} // namespace afx
