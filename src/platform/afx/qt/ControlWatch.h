#pragma once

#include "platform/afx/Brush.h"
#include "platform/afx/Dialog.h"
#include "platform/afx/qt/Contrast.h"
#include "platform/afx/qt/DialogImpl.h"
#include "platform/afx/qt/QtBridge.h"
#include "platform/afx/qt/WndImpl.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QWidget>

namespace afx {

// Watches the dialog's controls: the focus (a control that gets it is scrolled into view, an
// edit that loses it raises EN_KILLFOCUS) and their painting (the colour hook's brush).
class ControlWatch : public QObject {
public:
    explicit ControlWatch(CDialogEx* owner) : m_pOwner(owner) {}

    bool eventFilter(QObject* object, QEvent* event) override {
        CWnd* control = ControlOf(object);
        if (control == nullptr) {
            return false;
        }
        switch (event->type()) {
        case QEvent::FocusIn:
            CDialogEx::Impl::Of(*m_pOwner).ScrollIntoView(static_cast<QWidget*>(object));
            break;
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
                control->OnFocusLost();
            }
            break;
        case QEvent::Paint:
            ApplyBrush(static_cast<QWidget*>(object),
                       m_pOwner->CtlColor(control, control->GetCtlColorKind()));
            break;
        default:
            break;
        }
        return false;
    }

private:
    CWnd* ControlOf(QObject* object) const {
        CWnd* wnd = WndOfObject(object);
        return wnd != nullptr && wnd != m_pOwner && WidgetOf(wnd) == object ? wnd : nullptr;
    }

    // The brush of the colour hook becomes the control's background in every state.
    static void ApplyBrush(QWidget* widget, HBRUSH brush) {
        QPalette::ColorRole role =
            qobject_cast<QLineEdit*>(widget) != nullptr ? QPalette::Base : QPalette::Window;
        QColor wanted = brush != nullptr
                            ? ToQColor(CBrush::ColorOf(brush))
                            : QApplication::palette(widget).color(QPalette::Active, role);
        QPalette palette = widget->palette();
        bool changed = false;
        auto set = [&palette, &changed](QPalette::ColorGroup group, QPalette::ColorRole r,
                                        const QColor& colour) {
            if (palette.color(group, r) != colour) {
                palette.setColor(group, r, colour);
                changed = true;
            }
        };
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            set(group, role,
                brush != nullptr ? wanted : QApplication::palette(widget).color(group, role));
            // Text on a brush is dark whatever the palette (a dark palette's light text is
            // illegible on a light brush); dimmed when disabled, as far as it stays legible.
            for (auto text : {QPalette::Text, QPalette::WindowText}) {
                QColor dark(Qt::black);
                set(group, text,
                    brush == nullptr              ? QApplication::palette(widget).color(group, text)
                    : group == QPalette::Disabled ? LegibleOn(dark, wanted)
                                                  : dark);
            }
        }
        if (changed) {
            widget->setAutoFillBackground(brush != nullptr || widget->autoFillBackground());
            widget->setPalette(palette);
        }
    }

    CDialogEx* m_pOwner;
};

} // namespace afx
