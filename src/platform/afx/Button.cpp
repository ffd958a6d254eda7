/*
 * Puts a QCheckBox or a QPushButton into the parent's control site and passes its clicks on as
 * BN_CLICKED. Create comes first and returns 0 when the parent gives no site. Without a widget the
 * getters answer unchecked or empty text, and the setters do nothing.
 */
#include "platform/afx/Button.h"

#include "platform/afx/ControlSite.h"
#include "platform/afx/QtBridge.h"

#include <QCheckBox>
#include <QPushButton>

namespace afx {

BOOL CButton::Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id) {
    CControlSite* site = SiteOf(parent);
    if (site == nullptr) {
        return 0;
    }
    QAbstractButton* button = nullptr;
    // The low four bits hold one button type as a number, not as flags, so they are compared
    // whole.
    if ((style & 0xF) == BS_AUTOCHECKBOX) {
        button = new QCheckBox(ToQString(text), site->GetControlParent());
    } else {
        auto* push = new QPushButton(ToQString(text), site->GetControlParent());
        push->setDefault((style & 0xF) == BS_DEFPUSHBUTTON);
        button = push;
    }
    button->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    PlaceControl(button, style, rect);
    // The button is also the connection's context, so the connection ends with the widget.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [this] { NotifyParent(BN_CLICKED); });
    Attach(button, id, site, false);
    return 1;
}

int CButton::GetCheck() const {
    auto* box = qobject_cast<QCheckBox*>(GetWidget());
    return box != nullptr && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int state) {
    if (auto* box = qobject_cast<QCheckBox*>(GetWidget())) {
        // Any state but BST_CHECKED clears the box. Setting it from code emits no clicked signal,
        // so no BN_CLICKED follows.
        box->setChecked(state == BST_CHECKED);
    }
}

void CButton::SetWindowTextW(const std::wstring& text) {
    if (auto* button = static_cast<QAbstractButton*>(GetWidget())) {
        button->setText(ToQString(text));
    }
}

std::wstring CButton::GetWindowTextW() const {
    auto* button = static_cast<QAbstractButton*>(GetWidget());
    return button != nullptr ? FromQString(button->text()) : std::wstring();
}

// A push button is named by its text; a check box only when it has one.
bool CButton::HasOwnName() const {
    auto* button = static_cast<QAbstractButton*>(GetWidget());
    return button != nullptr &&
           (qobject_cast<QPushButton*>(button) != nullptr || !button->text().isEmpty());
}

} // namespace afx
