#pragma once

// A dialog's Qt side: its window, the client area that holds the controls, the scroll bar along
// the right edge, the timers, the watches of its input and its controls, and the dialog units
// it measures from the dialog font as Windows does.

#include "platform/afx/Dialog.h"

#include <QDialog>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <map>

namespace afx {

class ControlWatch;
class InputWatch;

struct CDialogEx::Impl {
    explicit Impl(CDialogEx& self) : m_self(self) {}

    // The Qt side of a dialog, for the half's watches and tests.
    static Impl& Of(CDialogEx& dialog) { return *dialog.m_pImpl; }
    static const Impl& Of(const CDialogEx& dialog) { return *dialog.m_pImpl; }

    // The dialog font's base units in device pixels, and the scale of the window they were
    // measured at.
    struct BaseUnits {
        int x = 6;
        int y = 13;
        double scale = 1.0;
        bool operator==(const BaseUnits&) const = default;
    };

    bool CreateWindowFromTemplate(bool modal);
    // Creates the control of a template item.
    std::unique_ptr<CWnd> CreateControl(const DialogItem& item);
    void PlaceOnScreen(bool resizable, bool centred);
    void FitFrameOnScreen();
    // The least size that the dialog's WM_GETMINMAXINFO handler allows.
    void ApplyMinimumSize();
    BaseUnits MeasureBaseUnits() const;
    // Sends WM_DPICHANGED when the window's scale has changed the base units.
    void FollowScale();
    CRect ScaledLayout(const CRect& placed) const;
    void LayoutFrame();
    // Delivers the messages posted to the dialog (PostMessageW) through its message map.
    void DeliverPostedMessages();
    void OnScrollAction(int action);
    // Scrolls a dialog that scrolls until a control that got the focus is on the screen.
    void ScrollIntoView(QWidget* control);

    CDialogEx& m_self;
    QDialog* m_pWindow = nullptr;
    QWidget* m_pClient = nullptr;
    QScrollBar* m_pScrollBar = nullptr;
    std::map<UINT_PTR, QTimer*> m_mapTimers; // owned by the window
    BaseUnits m_units;                       // what dialog units are now
    BaseUnits m_laidOut;                     // what the controls were placed with
    ControlWatch* m_pControlWatch = nullptr; // both owned by the window
    InputWatch* m_pInputWatch = nullptr;
};

} // namespace afx
