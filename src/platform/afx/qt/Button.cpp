#include "platform/afx/Button.h"

#include "platform/afx/ControlSite.h"
#include "platform/afx/qt/QtBridge.h"
#include "platform/afx/qt/WndImpl.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>

#include <algorithm>

namespace afx {

namespace {

// Qt's check box indicator has the style's size, which is wider than a check box of 8 dialog
// units at every scale: the box was cut off at its right edge. Windows fits its box to the
// control. Here the indicator keeps the style's size where the control holds it, and is a
// square as large as the control's width and height allow where it does not; the style places
// the indicator, the label, the focus frame and the click area by that size.
class CFittedIndicatorStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int size = QProxyStyle::pixelMetric(metric, option, widget);
        if ((metric != PM_IndicatorWidth && metric != PM_IndicatorHeight) ||
            qobject_cast<const QCheckBox*>(widget) == nullptr) {
            return size;
        }
        const int other = QProxyStyle::pixelMetric(
            metric == PM_IndicatorWidth ? PM_IndicatorHeight : PM_IndicatorWidth, option, widget);
        return std::min({size, other, widget->width(), widget->height()});
    }
};

// One style for every check box, made from the application's own style; it lives as long as
// the application.
QStyle* FittedIndicatorStyle() {
    static QPointer<QStyle> style;
    if (style.isNull()) {
        if (QStyle* base = QStyleFactory::create(QApplication::style()->name())) {
            style = new CFittedIndicatorStyle(base);
            style->setParent(qApp);
        }
    }
    return style.data();
}

} // namespace

BOOL CButton::Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id) {
    CControlSite* site = SiteOf(parent);
    if (site == nullptr) {
        return 0;
    }
    QAbstractButton* button = nullptr;
    if ((style & 0xF) == BS_AUTOCHECKBOX) {
        button = new QCheckBox(ToQString(text), ClientWidgetOf(parent));
        if (QStyle* fitted = FittedIndicatorStyle()) {
            button->setStyle(fitted);
        }
    } else {
        auto* push = new QPushButton(ToQString(text), ClientWidgetOf(parent));
        push->setDefault((style & 0xF) == BS_DEFPUSHBUTTON);
        button = push;
    }
    button->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    PlaceControl(button, style, rect);
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [this] { NotifyParent(BN_CLICKED); });
    AttachWidget(*this, button, id, site, false);
    return 1;
}

int CButton::GetCheck() const {
    auto* box = qobject_cast<QCheckBox*>(WidgetOf(this));
    return box != nullptr && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int state) {
    if (auto* box = qobject_cast<QCheckBox*>(WidgetOf(this))) {
        box->setChecked(state == BST_CHECKED);
    }
}

void CButton::SetWindowTextW(const std::wstring& text) {
    if (auto* button = static_cast<QAbstractButton*>(WidgetOf(this))) {
        button->setText(ToQString(text));
    }
}

std::wstring CButton::GetWindowTextW() const {
    auto* button = static_cast<QAbstractButton*>(WidgetOf(this));
    return button != nullptr ? FromQString(button->text()) : std::wstring();
}

// A push button is named by its text; a check box only when it has one.
bool CButton::HasOwnName() const {
    auto* button = static_cast<QAbstractButton*>(WidgetOf(this));
    return button != nullptr &&
           (qobject_cast<QPushButton*>(button) != nullptr || !button->text().isEmpty());
}

} // namespace afx
