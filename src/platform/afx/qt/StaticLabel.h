#pragma once

// The widget of a static text control; for the layer's own sources only.

#include "platform/afx/AfxTypes.h"

#include <QLabel>

#include <chrono>
#include <string>

class QTimer;

namespace afx {

class CWnd;

// A static text control. A status line can be set far more often than a screen shows frames
// (once for every file of a run). Within a frame of its last paint the label holds its paints
// and keeps a new text as it came, unconverted; the widget takes the text of that moment when
// the frame comes, and before anything can look at it: before the application delivers any
// event (a timer, input, a query of an assistive technology; see WaitingTexts) and when the
// program reads it. A text replaced before the next frame is neither converted, laid out,
// drawn nor announced.
class StaticLabel : public QLabel {
public:
    explicit StaticLabel(const QString& text, QWidget* parent);
    ~StaticLabel() override;
    StaticLabel(const StaticLabel&) = delete;
    StaticLabel& operator=(const StaticLabel&) = delete;

    // A static control has the size its dialog gives it, never one of its own: with its size
    // fixed, a new text does not ask the dialog to lay it out again.
    void Place(const QRect& rect);
    void SetText(const std::wstring& text);
    // Lets a held paint happen: at the next frame, or at once for a repaint that must not wait.
    void Release();
    // Shortens each line wider than the label in the middle, as a path is shortened: the
    // drive and the file name stay whole (SS_PATHELLIPSIS). The text itself stays whole, for
    // the program and for assistive technologies.
    void SetPathEllipsis(bool on) { m_bPathEllipsis = on; }
    // Gives the widget the text that waits for it, if there is one.
    void TakeWaitingText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::chrono::nanoseconds FrameInterval() const;

    std::chrono::steady_clock::time_point m_tLastPaint;
    std::chrono::nanoseconds m_tFrame{0}; // of the screen the label was last painted on
    bool m_bHeld = false;                 // paints wait for the next frame
    bool m_bPaintDue = false;             // a paint was asked for and has not happened yet
    QTimer* m_pRelease = nullptr;         // lets a held paint happen at the next frame
    std::wstring m_strWaitingText;        // the newest text, while the widget has not taken it
    bool m_bTextWaits = false;
    bool m_bPathEllipsis = false;
};

// Lets the held paint of a window's label happen (see StaticLabel::Release); nothing for a window
// that is no static.
void ReleaseHeldPaint(const CWnd* wnd);

} // namespace afx
