/*
 * Maps a static control onto a StaticLabel: Create builds and attaches the label, and the other
 * methods pass text, position and paint release on to it. The label may hold back its newest text,
 * so a read makes it catch up first. Without a label the setters do nothing and the text reads as
 * empty.
 */
#include "platform/afx/Static.h"

#include "platform/afx/ControlSite.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/StaticLabel.h"

namespace afx {

BOOL CStatic::Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id) {
    CControlSite* site = SiteOf(parent);
    if (site == nullptr) {
        return 0;
    }
    auto* label = new StaticLabel(ToQString(text), site->GetControlParent());
    label->setTextFormat(Qt::PlainText); // a static control shows its text as it is
    label->setWordWrap(true);
    label->setAlignment(((style & SS_CENTER) != 0 ? Qt::AlignHCenter : Qt::AlignLeft) |
                        Qt::AlignTop);
    label->SetPathEllipsis((style & SS_PATHELLIPSIS) != 0);
    label->setFocusPolicy(Qt::NoFocus);
    PlaceControl(label, style, rect);
    label->Place(ToQRect(rect));
    Attach(label, id, site, false);
    return 1;
}

StaticLabel* CStatic::Label() const {
    // The cast is unchecked: the attached widget must be a StaticLabel, as Create makes it. Null
    // stays null.
    return static_cast<StaticLabel*>(GetWidget());
}

void CStatic::SetWindowTextW(const std::wstring& text) {
    if (StaticLabel* label = Label()) {
        label->SetText(text);
    }
}

std::wstring CStatic::GetWindowTextW() const {
    StaticLabel* label = Label();
    if (label == nullptr) {
        return {};
    }
    // A text set within the last frame may still be waiting, and text() alone would return an
    // older one.
    label->TakeWaitingText();
    return FromQString(label->text());
}

void CStatic::MoveWindow(const CRect& rect, BOOL repaint) {
    if (StaticLabel* label = Label()) {
        label->Place(ToQRect(rect));
        if (repaint) {
            label->update();
        }
    }
}

void CStatic::ReleaseHeldPaint() {
    if (StaticLabel* label = Label()) {
        label->Release();
    }
}

} // namespace afx
