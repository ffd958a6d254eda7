#pragma once

// A window's Qt side: its widget, and the widget that holds its controls. The half's sources
// reach a window's widget through these functions only.

#include "platform/afx/Wnd.h"

#include <QPointer>
#include <QWidget>

class QObject;

namespace afx {

struct CWnd::Impl {
    QPointer<QWidget> widget;
    QPointer<QWidget> client; // holds a dialog's controls; null for a control
    bool ownsWidget = false;

    static QWidget* WidgetOf(const CWnd* wnd);
    static void SetClient(CWnd& wnd, QWidget* client);
    static QWidget* ClientOf(const CWnd* wnd);
    static void Attach(CWnd& wnd, QWidget* widget, UINT id, CControlSite* site, bool ownsWidget);
};

// The widget behind a window (null once it is gone, or for no window).
inline QWidget* WidgetOf(const CWnd* wnd) {
    return CWnd::Impl::WidgetOf(wnd);
}
// The widget that holds a window's controls: a dialog's client area, or the widget itself.
inline QWidget* ClientWidgetOf(const CWnd* wnd) {
    return CWnd::Impl::ClientOf(wnd);
}
// The window object of a widget, or of its nearest ancestor that has one (as FromHandle finds
// the object of a window handle).
CWnd* WndOfObject(const QObject* object);
// Makes `wnd` the window of `widget`, control `id` of the dialog `site` (none for a top-level
// window), whose notifications go to that dialog's message map.
inline void AttachWidget(CWnd& wnd, QWidget* widget, UINT id, CControlSite* site, bool ownsWidget) {
    CWnd::Impl::Attach(wnd, widget, id, site, ownsWidget);
}
// Places a new control's widget and applies the style bits that every control shares.
void PlaceControl(QWidget* widget, DWORD style, const CRect& rect);
// Shows a top-level window and returns once it is on the screen.
void ShowTopLevel(QWidget* widget);

} // namespace afx
