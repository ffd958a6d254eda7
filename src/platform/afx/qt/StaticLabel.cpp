/*
 * Draws a label whose text may change far more often than the screen refreshes. SetText paints at
 * once if the last paint is at least a frame old; otherwise it turns updates off, keeps the newest
 * text waiting and starts a timer. Release ends the hold and lets Qt paint, and paintEvent records
 * the time that the next SetText measures from. The held, paint-due and text-waits flags carry
 * this state between the calls.
 */
#include "platform/afx/qt/StaticLabel.h"

#include "platform/afx/qt/CompactPath.h"
#include "platform/afx/qt/QtBridge.h"
#include "platform/afx/qt/WaitingTexts.h"
#include "platform/afx/qt/WndImpl.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace afx {

StaticLabel::StaticLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

StaticLabel::~StaticLabel() {
    if (m_bTextWaits) {
        if (WaitingTexts* waiting = WaitingTexts::Of(false)) {
            waiting->Remove(this);
        }
    }
}

void StaticLabel::Place(const QRect& rect) {
    // The fixed size has to change first, since setGeometry is bounded by the size limits left
    // from the last call.
    setFixedSize(rect.size());
    setGeometry(rect);
}

void StaticLabel::SetText(const std::wstring& text) {
    using Clock = std::chrono::steady_clock;
    if (!m_bHeld && !m_bPaintDue) {
        Clock::time_point now = Clock::now();
        if (now - m_tLastPaint < m_tFrame) {
            // Painted less than a frame ago: the next paint waits for the next frame.
            m_bHeld = true;
            setUpdatesEnabled(false);
            if (m_pRelease == nullptr) {
                m_pRelease = new QTimer(this);
                m_pRelease->setSingleShot(true);
                m_pRelease->setTimerType(Qt::PreciseTimer);
                connect(m_pRelease, &QTimer::timeout, this, [this] { Release(); });
            }
            // Rounded up so the timer does not aim short of the frame: at 60 Hz a frame is about
            // 16.67 ms, so a paint 5 ms ago gives 12 ms.
            m_pRelease->start(
                std::chrono::ceil<std::chrono::milliseconds>(m_tFrame - (now - m_tLastPaint)));
        } else {
            // The screen shows the text before the caller goes on: the next file may take
            // long, and no event is handled while it is packed.
            setText(ToQString(text));
            repaint();
            return;
        }
    }
    if (!m_bHeld) {
        setText(ToQString(text)); // no text waits: one waits only while the paint is held
        return;
    }
    // Each new text replaces the one waiting, so texts in between are never converted or shown.
    m_strWaitingText.assign(text);
    if (!m_bTextWaits) {
        if (WaitingTexts* waiting = WaitingTexts::Of(true)) {
            m_bTextWaits = true;
            waiting->Add(this);
        } else {
            setText(ToQString(text)); // no application delivers events: nothing can look
        }
    }
}

// Ends a hold early or on the timer; without a hold it only takes over a waiting text.
void StaticLabel::Release() {
    TakeWaitingText();
    if (m_bHeld) {
        m_pRelease->stop();
        m_bHeld = false;
        // Until paintEvent clears this, SetText just sets the text: the coming paint will show it,
        // and no new hold or immediate repaint is needed.
        m_bPaintDue = true;
        setUpdatesEnabled(true); // paints the text of this moment
    }
}

void StaticLabel::TakeWaitingText() {
    if (m_bTextWaits) {
        m_bTextWaits = false;
        if (WaitingTexts* waiting = WaitingTexts::Of(false)) {
            waiting->Remove(this);
        }
        setText(ToQString(m_strWaitingText));
    }
}

void StaticLabel::paintEvent(QPaintEvent* event) {
    m_bPaintDue = false;
    m_tLastPaint = std::chrono::steady_clock::now();
    m_tFrame = FrameInterval();
    if (!m_bPathEllipsis) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QRect area = contentsRect();
    QFontMetrics metrics(font());
    Qt::Alignment across = alignment() & Qt::AlignHorizontal_Mask;
    int top = area.top();
    // Lines are shortened and drawn one by one from the top, without word wrap, so each path keeps
    // to its own line.
    for (const QString& line : text().split('\n')) {
        style()->drawItemText(&painter, QRect(area.left(), top, area.width(), metrics.height()),
                              static_cast<int>(across | Qt::AlignTop), palette(), isEnabled(),
                              CompactPath(line, metrics, area.width()), foregroundRole());
        top += metrics.lineSpacing();
    }
}

std::chrono::nanoseconds StaticLabel::FrameInterval() const {
    QScreen* display = screen();
    double hertz = display != nullptr ? display->refreshRate() : 60.0;
    // The limits keep a frame between about 4.2 ms (240 Hz) and 50 ms (20 Hz), whatever rate the
    // screen reports; a rate that is not finite counts as 60.
    hertz = std::clamp(std::isfinite(hertz) ? hertz : 60.0, 20.0, 240.0);
    return std::chrono::nanoseconds(static_cast<long long>(1e9 / hertz));
}

// Does nothing for a window whose widget is absent or not a StaticLabel.
void ReleaseHeldPaint(const CWnd* wnd) {
    if (auto* label = dynamic_cast<StaticLabel*>(WidgetOf(wnd))) {
        label->Release();
    }
}

} // namespace afx
