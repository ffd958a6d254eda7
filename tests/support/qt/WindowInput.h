#pragma once

// Input delivered as the window system delivers it: to the top-level window, which hands it to
// the widget under the pointer (the wheel) or in focus (keys).

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace test {

inline QWindow* WindowHandleOf(QWidget* widget) {
    QWidget* window = widget->window();
    window->winId(); // makes the window system's window
    return window->windowHandle();
}

// One notch (delta 120 up, -120 down) over a widget. The same event object may be sent again,
// as Qt reuses its event objects for one notch after another.
inline void SendWheel(QWidget* over, QWheelEvent& wheel) {
    QApplication::sendEvent(WindowHandleOf(over), &wheel);
}

inline QWheelEvent WheelOver(QWidget* over, int delta) {
    QPointF at = over->mapTo(over->window(), QPoint(3, 3));
    QPointF global = over->mapToGlobal(QPoint(3, 3));
    return QWheelEvent(at, global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
}

// A key pressed or released with the focus in a widget.
inline void SendKey(QWidget* in, Qt::Key key, bool press) {
    in->setFocus();
    QWindow* window = WindowHandleOf(in);
    if (press) {
        QTest::keyPress(window, key);
    } else {
        QTest::keyRelease(window, key);
    }
}

// The test main's screens have the scales 1, 1.25 (1366 x 768), 1.5 (1920 x 1080) and 2.
inline QScreen* ScreenAt(double scale) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (qFuzzyCompare(screen->devicePixelRatio(), scale)) {
            return screen;
        }
    }
    return nullptr;
}

// Brings a top-level window to a screen, as a user who drags it there.
inline void PutOn(QWidget* window, QScreen* screen) {
    window->move(screen->availableGeometry().topLeft() + QPoint(40, 40));
    QApplication::processEvents();
}

} // namespace test
