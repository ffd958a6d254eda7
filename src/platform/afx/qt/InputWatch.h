#pragma once

#include "platform/afx/Dialog.h"
#include "platform/afx/qt/DialogImpl.h"
#include "platform/afx/qt/WndImpl.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPoint>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace afx {

// Watches the input of the dialog's window: every key and wheel event that the window system
// delivers to the dialog passes its pre-translate hook first, once, as a message from the
// queue does on Windows.
class InputWatch : public QObject {
public:
    // The key-up timer is the watch's child, so that it counts as the dialog's own (a pump
    // for another window holds it back).
    explicit InputWatch(CDialogEx* owner) : m_pOwner(owner), m_tmrKeyUp(this) {
        m_tmrKeyUp.setSingleShot(true);
        m_tmrKeyUp.setInterval(kKeyUpDelayMs);
        QObject::connect(&m_tmrKeyUp, &QTimer::timeout, this, [this] { DeliverKeyUp(); });
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        bool input = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
                     event->type() == QEvent::Wheel;
        return input && IsOwnWindow(object) && PreTranslate(event);
    }

private:
    // A key-up that a key-down of the same key follows this soon was the keyboard's
    // auto-repeat, which X sends as a release and a press while a key is held and Qt cannot
    // always tell apart: Windows sends no key-up for it.
    static constexpr int kKeyUpDelayMs = 60;

    // Input reaches the dialog's window (the window system's, not a widget) once per event,
    // before Qt hands it to a widget and, if that widget ignores it, to the widget's parents.
    bool IsOwnWindow(QObject* object) const {
        QWidget* window = WidgetOf(m_pOwner);
        return object->isWindowType() && window != nullptr &&
               static_cast<QWindow*>(object) == window->windowHandle();
    }

    // The window of the control that the event is bound for: the one under the pointer for
    // the wheel, the focused one for keys.
    HWND TargetOf(QEvent* event, QWidget** widget) const {
        QWidget* window = WidgetOf(m_pOwner);
        QWidget* target = window;
        if (event->type() == QEvent::Wheel) {
            QPoint at = static_cast<QWheelEvent*>(event)->position().toPoint();
            if (QWidget* child = window->childAt(at)) {
                target = child;
            }
        } else if (QWidget* focus = QApplication::focusWidget();
                   focus != nullptr && focus->window() == window) {
            target = focus;
        }
        *widget = target;
        CWnd* wnd = WndOfObject(target);
        return wnd != nullptr ? wnd->GetSafeHwnd() : m_pOwner->GetSafeHwnd();
    }

    bool PreTranslate(QEvent* event) {
        MSG msg;
        QWidget* target = nullptr;
        msg.hwnd = TargetOf(event, &target);
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            msg.message = WM_MOUSEWHEEL;
            auto delta = static_cast<std::int16_t>(wheel->angleDelta().y());
            msg.wParam = MAKEWPARAM(0, static_cast<WORD>(delta));
            QScrollBar* bar = CDialogEx::Impl::Of(*m_pOwner).m_pScrollBar;
            bool handled = m_pOwner->PreTranslateMessage(&msg) != 0;
            // Over the dialog's own scroll bar the dialog has scrolled itself.
            return handled || (bar != nullptr && (target == bar || bar->isAncestorOf(target)));
        }
        auto* key = static_cast<QKeyEvent*>(event);
        WPARAM virtualKey = VirtualKeyOf(key->key());
        if (event->type() == QEvent::KeyRelease) {
            if (!key->isAutoRepeat()) {
                m_msgPendingKeyUp = msg;
                m_msgPendingKeyUp.message = WM_KEYUP;
                m_msgPendingKeyUp.wParam = virtualKey;
                m_tmrKeyUp.start();
            }
            return false;
        }
        if (m_tmrKeyUp.isActive() && m_msgPendingKeyUp.wParam == virtualKey) {
            m_tmrKeyUp.stop(); // the key is still held
        }
        msg.message = WM_KEYDOWN;
        msg.wParam = virtualKey;
        if (m_pOwner->PreTranslateMessage(&msg) != 0) {
            return true;
        }
        // Page Up and Page Down scroll a dialog that scrolls, whichever control has the focus.
        QScrollBar* bar = CDialogEx::Impl::Of(*m_pOwner).m_pScrollBar;
        if ((virtualKey == VK_PRIOR || virtualKey == VK_NEXT) &&
            key->modifiers() == Qt::NoModifier && bar != nullptr && bar->isEnabled()) {
            WORD code = virtualKey == VK_NEXT ? SB_PAGEDOWN : SB_PAGEUP;
            m_pOwner->SendMessageW(WM_VSCROLL, MAKEWPARAM(code, 0));
            return true;
        }
        return false;
    }

    void DeliverKeyUp() {
        MSG msg = m_msgPendingKeyUp;
        m_pOwner->PreTranslateMessage(&msg);
    }

    // The virtual key of a Qt key, for the keys that the dialogs look at.
    static WPARAM VirtualKeyOf(int key) {
        if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
            return 0x70 + static_cast<WPARAM>(key - Qt::Key_F1);
        }
        if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
            return static_cast<WPARAM>(key);
        }
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Tab:
            return 0x09;
        case Qt::Key_Space:
            return 0x20;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        default:
            return 0;
        }
    }

    CDialogEx* m_pOwner;
    QTimer m_tmrKeyUp;
    MSG m_msgPendingKeyUp{};
};

} // namespace afx
