/*
 * Ties each CWnd to a Qt widget and carries window calls over to it. The constructor gives the
 * window a handle and lists it; the widget comes later through Impl::Attach, which also stores the
 * CWnd's address in a property of the widget. FromHandle thus leads from a handle to the window,
 * WidgetOf from the window to its widget, and WndOfObject from a Qt object back to the window.
 * Without a widget, the calls that need one do nothing or return zero.
 */
#include "platform/afx/Wnd.h"

#include "platform/afx/ControlSite.h"
#include "platform/afx/qt/FontImpl.h"
#include "platform/afx/qt/QtBridge.h"
#include "platform/afx/qt/StaticLabel.h"
#include "platform/afx/qt/WndImpl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <cstdint>
#include <unordered_map>

namespace afx {

namespace {

constexpr const char* kWndProperty = "afxWnd";

// A control without a name of its own is labelled by the static text that comes right before
// it among its dialog's controls: that static names it and is its label for assistive
// technologies (Qt's buddy), as Windows names a control by the static before it.
void LabelByPrecedingStatic(QWidget* widget) {
    QWidget* parent = widget->parentWidget();
    if (parent == nullptr || widget->isWindow()) {
        return;
    }
    const QObjectList& siblings = parent->children();
    auto at = siblings.indexOf(widget);
    // Walks back past children that are no widgets, such as a layout. The nearest widget decides:
    // with a label, an edit field and a button in this order, the field gets the label and the
    // button gets none.
    for (auto i = at - 1; i >= 0; --i) {
        if (auto* previous = qobject_cast<QWidget*>(siblings[i])) {
            if (auto* label = qobject_cast<QLabel*>(previous)) {
                label->setBuddy(widget);
            }
            return;
        }
    }
}

// Handles pending non-input events until a shown top-level window is on the screen.
void WaitUntilExposed(QWidget* window) {
    window->activateWindow();
    // The wait ends after two seconds even if the window never becomes exposed, so a start without
    // a visible screen cannot hang here.
    QDeadlineTimer deadline(2000);
    while (window->windowHandle() != nullptr && !window->windowHandle()->isExposed() &&
           !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    window->repaint();
}

} // namespace

// Climbs from the object to its parents, so an inner part of a control finds the CWnd of the
// nearest widget that carries the property.
CWnd* WndOfObject(const QObject* object) {
    for (; object != nullptr; object = object->parent()) {
        QVariant value = object->property(kWndProperty);
        if (value.isValid()) {
            return reinterpret_cast<CWnd*>(value.value<quintptr>());
        }
    }
    return nullptr;
}

namespace {

// The windows that exist, by handle; touched on the windows' thread alone.
std::unordered_map<HWND, CWnd*>& Handles() {
    // Never deleted, so that a window destroyed late, while the program's statics go, can still
    // take itself out of the map.
    static auto* handles = new std::unordered_map<HWND, CWnd*>;
    return *handles;
}

HWND NewHandle() {
    // Counted up from where Windows' handles begin, one per window made; never given twice.
    static std::atomic<std::uintptr_t> last{0x10000};
    // The first window gets 0x10004, the next 0x10008; a handle is never null.
    return reinterpret_cast<HWND>(last.fetch_add(4) + 4);
}

} // namespace

CWnd::CWnd() : m_pImpl(std::make_unique<Impl>()), m_hWnd(NewHandle()) {
    Handles().emplace(m_hWnd, this);
}

CWnd* CWnd::FromHandle(HWND handle) {
    auto it = Handles().find(handle);
    return it != Handles().end() ? it->second : nullptr;
}

CWnd::~CWnd() {
    Handles().erase(m_hWnd);
    if (m_pSite != nullptr) {
        m_pSite->UnregisterControl(this);
    }
    if (QWidget* widget = WidgetOf(this)) {
        // An invalid value removes the property. A widget that is not owned lives on, and
        // WndOfObject must not find the address of a destroyed CWnd in it.
        widget->setProperty(kWndProperty, QVariant());
        // Cuts the widget's connections to itself, including lambdas that have it as their
        // context, so they no longer run for a widget that outlives its CWnd.
        QObject::disconnect(widget, nullptr, widget, nullptr);
        if (m_pImpl->ownsWidget) {
            delete widget;
        }
    }
}

QWidget* CWnd::Impl::WidgetOf(const CWnd* wnd) {
    return wnd != nullptr ? wnd->m_pImpl->widget.data() : nullptr;
}

void CWnd::Impl::SetClient(CWnd& wnd, QWidget* client) {
    wnd.m_pImpl->client = client;
}

QWidget* CWnd::Impl::ClientOf(const CWnd* wnd) {
    if (wnd == nullptr) {
        return nullptr;
    }
    // A window without a client widget of its own uses its whole widget as the client area.
    return wnd->m_pImpl->client != nullptr ? wnd->m_pImpl->client.data()
                                           : wnd->m_pImpl->widget.data();
}

// The widget must not be null. With ownsWidget set, the CWnd's destructor deletes it; otherwise
// someone else has to.
void CWnd::Impl::Attach(CWnd& wnd, QWidget* widget, UINT id, CControlSite* site, bool ownsWidget) {
    wnd.m_pImpl->widget = widget;
    wnd.m_nID = id;
    wnd.m_pSite = site;
    wnd.m_pImpl->ownsWidget = ownsWidget;
    widget->setProperty(kWndProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&wnd)));
    if (site != nullptr) {
        site->RegisterControl(&wnd);
        if (!wnd.HasOwnName()) {
            LabelByPrecedingStatic(widget);
        }
    }
}

void PlaceControl(QWidget* widget, DWORD style, const CRect& rect) {
    widget->setGeometry(ToQRect(rect));
    widget->setEnabled((style & WS_DISABLED) == 0);
    widget->setHidden((style & WS_VISIBLE) == 0);
}

void CWnd::SetWindowTextW(const std::wstring& /*text*/) {}

std::wstring CWnd::GetWindowTextW() const {
    return {};
}

BOOL CWnd::EnableWindow(BOOL enable) {
    QWidget* widget = WidgetOf(this);
    if (widget == nullptr) {
        return 0;
    }
    // Read before the change, because the result tells the earlier state: nonzero if the window
    // was disabled.
    BOOL wasDisabled = !widget->isEnabled();
    widget->setEnabled(enable != 0);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return WidgetOf(this) != nullptr && WidgetOf(this)->isEnabled();
}

BOOL CWnd::ShowWindow(int command) {
    QWidget* widget = WidgetOf(this);
    if (widget == nullptr) {
        return 0;
    }
    BOOL wasVisible = widget->isVisible();
    widget->setVisible(command != SW_HIDE);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    return WidgetOf(this) != nullptr && WidgetOf(this)->isVisible();
}

BOOL CWnd::IsIconic() const {
    return WidgetOf(this) != nullptr && WidgetOf(this)->window()->isMinimized();
}

void CWnd::GetWindowRect(CRect* rect) const {
    QWidget* widget = WidgetOf(this);
    if (widget != nullptr && rect != nullptr) {
        *rect = FromQRect(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
    }
}

void CWnd::ScreenToClient(CRect* rect) const {
    QWidget* client = ClientWidgetOf(this);
    if (client == nullptr || rect == nullptr) {
        return;
    }
    // Only the top left corner is mapped and the rectangle moved by the difference, so its size
    // stays. With the client area at (100, 50) on the screen, a corner at (130, 90) moves by
    // (-100, -50) to (30, 40).
    QPoint origin = client->mapFromGlobal(QPoint(rect->left, rect->top));
    rect->OffsetRect(origin.x() - rect->left, origin.y() - rect->top);
}

void CWnd::MoveWindow(const CRect& rect, BOOL repaint) {
    if (QWidget* widget = WidgetOf(this)) {
        widget->setGeometry(ToQRect(rect));
        if (repaint) {
            widget->update();
        }
    }
}

BOOL CWnd::RedrawWindow(const CRect* /*update*/, void* /*region*/, UINT flags) {
    QWidget* widget = WidgetOf(this);
    if (widget == nullptr) {
        return 0;
    }
    if ((flags & RDW_UPDATENOW) != 0) {
        // Comes before the repaint: a static label painted less than a frame ago would otherwise
        // hold this paint back as well.
        ReleaseHeldPaint(this);
        widget->repaint();
    } else {
        widget->update();
    }
    return 1;
}

void CWnd::SetAccessibleName(const std::wstring& name) {
    if (QWidget* widget = WidgetOf(this)) {
        widget->setAccessibleName(ToQString(name));
    }
}

void CWnd::SetFont(CFont* font, BOOL /*redraw*/) {
    if (WidgetOf(this) != nullptr && font != nullptr && font->m_pImpl->font != nullptr) {
        WidgetOf(this)->setFont(*font->m_pImpl->font);
    }
}

BOOL CWnd::SetForegroundWindow() {
    if (QWidget* widget = WidgetOf(this)) {
        widget->window()->raise();
        widget->window()->activateWindow();
        return 1;
    }
    return 0;
}

// Returns only once the window is exposed or the wait has run out, and handles events other than
// user input meanwhile, so timers and other handlers can run inside this call.
void ShowTopLevel(QWidget* widget) {
    widget->show();
    WaitUntilExposed(widget);
}

} // namespace afx
