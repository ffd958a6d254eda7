/*
 * Runs a single-line text edit on a QLineEdit and tells the parent about changes through EN_
 * notifications. CreateEx turns the style bits into widget settings and attaches the widget to the
 * control. The other methods look that widget up on each call, so without one a new text is
 * ignored and reading gives an empty string.
 */
#include "platform/afx/Edit.h"

#include "platform/afx/ControlSite.h"
#include "platform/afx/qt/QtBridge.h"
#include "platform/afx/qt/WndImpl.h"

#include <QLineEdit>

namespace afx {

BOOL CEdit::CreateEx(DWORD exStyle, const wchar_t* /*className*/, const std::wstring& text,
                     DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    CControlSite* site = SiteOf(parent);
    if (site == nullptr) {
        return 0;
    }
    auto* edit = new QLineEdit(ClientWidgetOf(parent));
    edit->setFrame((exStyle & WS_EX_CLIENTEDGE) != 0 || (style & WS_BORDER) != 0);
    edit->setReadOnly((style & ES_READONLY) != 0);
    edit->setAlignment(((style & ES_RIGHT) != 0 ? Qt::AlignRight : Qt::AlignLeft) |
                       Qt::AlignVCenter);
    edit->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    edit->setText(ToQString(text));
    PlaceControl(edit, style, rect);
    // textEdited fires for the user's edits but not for setText, so SetWindowTextW has to send the
    // same two notifications itself.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] {
        NotifyParent(EN_UPDATE);
        NotifyParent(EN_CHANGE);
    });
    AttachWidget(*this, edit, id, site, false);
    return 1;
}

void CEdit::SetWindowTextW(const std::wstring& text) {
    if (auto* edit = static_cast<QLineEdit*>(WidgetOf(this))) {
        edit->setText(ToQString(text));
        // setText leaves the cursor at the end; position 0 brings the start of a long text into
        // view.
        edit->setCursorPosition(0);
        NotifyParent(EN_UPDATE);
        NotifyParent(EN_CHANGE);
    }
}

std::wstring CEdit::GetWindowTextW() const {
    auto* edit = static_cast<QLineEdit*>(WidgetOf(this));
    return edit != nullptr ? FromQString(edit->text()) : std::wstring();
}

// A read-only or disabled edit asks for the colours of a static control, as on Windows.
UINT CEdit::GetCtlColorKind() const {
    auto* edit = static_cast<QLineEdit*>(WidgetOf(this));
    return edit != nullptr && !edit->isReadOnly() && edit->isEnabled() ? CTLCOLOR_EDIT
                                                                       : CTLCOLOR_STATIC;
}

void CEdit::OnFocusLost() {
    NotifyParent(EN_KILLFOCUS);
}

} // namespace afx
