#pragma once

#include "platform/afx/Dialog.h"
#include "platform/afx/qt/DialogImpl.h"
#include "platform/afx/qt/MessageQueue.h"
#include "platform/afx/qt/WndImpl.h"

#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QResizeEvent>

namespace afx {

// The dialog's window: routes closing, resizing and painting to the dialog object.
class DialogWindow : public QDialog {
public:
    explicit DialogWindow(CDialogEx* owner, QWidget* parent) : QDialog(parent), m_pOwner(owner) {}

    void reject() override {
        // Escape and the close box send IDCANCEL, unless the Cancel button is disabled.
        CWnd* cancel = m_pOwner->GetDlgItem(IDCANCEL);
        if (cancel == nullptr || cancel->IsWindowEnabled()) {
            m_pOwner->SendCommand(IDCANCEL, BN_CLICKED);
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        CDialogEx::Impl::Of(*m_pOwner).LayoutFrame();
        auto size = static_cast<LPARAM>(
            MAKEWPARAM(static_cast<WORD>(CDialogEx::Impl::Of(*m_pOwner).m_pClient->width()),
                       static_cast<WORD>(height())));
        m_pOwner->SendMessageW(WM_SIZE, SIZE_RESTORED, size);
    }

    void paintEvent(QPaintEvent* event) override {
        m_pOwner->SendMessageW(WM_PAINT);
        QDialog::paintEvent(event);
    }

    bool event(QEvent* event) override {
        if (event->type() == MessageQueue::WakeEventType()) {
            CDialogEx::Impl::Of(*m_pOwner).DeliverPostedMessages();
            return true;
        }
        if (event->type() == QEvent::ScreenChangeInternal) {
            // Qt sends this to every widget of a window that has come to another screen, while
            // it takes the move that brought it there: the layout follows once that is done.
            QMetaObject::invokeMethod(
                this, [owner = m_pOwner] { CDialogEx::Impl::Of(*owner).FollowScale(); },
                Qt::QueuedConnection);
        }
        return QDialog::event(event);
    }

private:
    CDialogEx* m_pOwner;
};

} // namespace afx
