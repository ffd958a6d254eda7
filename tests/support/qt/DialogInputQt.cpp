// The dialog suites' input and readings on the Qt half: input goes to the widgets' top-level
// window as the window system delivers it (WindowInput.h), or to the widget as QTest delivers
// it, and readings come from the widgets.

#include "DialogInput.h"
#include "WindowInput.h"
#include "platform/afx/Dialog.h"
#include "platform/afx/qt/DialogImpl.h"
#include "platform/afx/qt/WndImpl.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <utility>

using afx::CDialogEx;
using afx::CRect;
using afx::CWnd;
using afx::UINT;
using afx::WidgetOf;

namespace test {

namespace {

// The Qt key of a virtual key, for the keys that the suites press.
Qt::Key QtKeyOf(UINT key) {
    // Virtual keys 0x70 to 0x87 are F1 to F24, and Qt numbers its own in the same order: 0x74
    // gives Qt::Key_F1 + 4, which is F5.
    if (key >= 0x70 && key <= 0x87) {
        return static_cast<Qt::Key>(Qt::Key_F1 + static_cast<int>(key - 0x70));
    }
    // Letters and digits have one code on both sides ('A' is 0x41 in each). A lower-case letter is
    // no virtual key of that letter and does not match here.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
        return static_cast<Qt::Key>(key);
    }
    switch (key) {
    case afx::VK_RETURN:
        return Qt::Key_Return;
    case afx::VK_ESCAPE:
        return Qt::Key_Escape;
    case afx::VK_PRIOR:
        return Qt::Key_PageUp;
    case afx::VK_NEXT:
        return Qt::Key_PageDown;
    case 0x09:
        return Qt::Key_Tab;
    case 0x20:
        return Qt::Key_Space;
    case 0x28:
        return Qt::Key_Down;
    default:
        return Qt::Key_unknown;
    }
}

Qt::KeyboardModifiers QtModifiersOf(unsigned modifiers) {
    Qt::KeyboardModifiers qt;
    if ((modifiers & kShift) != 0) {
        qt |= Qt::ShiftModifier;
    }
    if ((modifiers & kControl) != 0) {
        qt |= Qt::ControlModifier;
    }
    if ((modifiers & kAlt) != 0) {
        qt |= Qt::AltModifier;
    }
    return qt;
}

QScrollBar* ScrollBarOf(CDialogEx& dialog) {
    return CDialogEx::Impl::Of(dialog).m_pScrollBar;
}

CRect FromQRect(const QRect& r) {
    // QRect::right() is left + width - 1, so the far edges are computed from the size: left 10 and
    // width 100 give 110, one past the last pixel, as a Win32 rectangle has it.
    return CRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

void Activate(CWnd* window) {
    QWidget* widget = WidgetOf(window);
    widget->activateWindow();
    // Makes the window active for Qt directly, as the window system may answer the request above
    // late or not at all.
    QApplication::setActiveWindow(widget);
}

void Click(CWnd* control) {
    QWidget* widget = WidgetOf(control);
    if (qobject_cast<QCheckBox*>(widget) != nullptr) {
        // On the box: a click on the label's empty end misses it.
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() / 2));
    } else {
        // Without a position QTest clicks the middle of the widget.
        QTest::mouseClick(widget, Qt::LeftButton);
    }
}

void Focus(CWnd* control) {
    WidgetOf(control)->setFocus();
    QApplication::processEvents();
}

void KeyDown(CWnd* in, UINT key) {
    // Goes through the top-level window, which passes the key to the focused widget; SendKey sets
    // the focus first.
    SendKey(WidgetOf(in), QtKeyOf(key), true);
}

void KeyUp(CWnd* in, UINT key) {
    SendKey(WidgetOf(in), QtKeyOf(key), false);
}

void KeyPress(CWnd* in, UINT key, unsigned modifiers) {
    // Press and release go to the widget itself, and the focus is not set here, unlike in KeyDown
    // and KeyUp.
    QTest::keyClick(WidgetOf(in), QtKeyOf(key), QtModifiersOf(modifiers));
}

void Type(CWnd* in, const std::wstring& text) {
    QTest::keyClicks(WidgetOf(in), QString::fromStdWString(text));
}

void Wheel(CWnd* over, int delta, int notches) {
    QWidget* widget = WidgetOf(over);
    // One event object for every notch, as Qt reuses its event objects.
    QWheelEvent wheel = WheelOver(widget, delta);
    for (int notch = 0; notch < notches; ++notch) {
        SendWheel(widget, wheel);
    }
}

void Close(CWnd* window) {
    WidgetOf(window)->close();
}

void Pump() {
    QApplication::processEvents();
}

bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    // Handles events between the checks, and returns as soon as the condition holds or with false
    // once the time is up.
    return QTest::qWaitFor(done, milliseconds);
}

void EveryTurn(CWnd* window, std::function<void()> tick) {
    auto* timer = new QTimer(WidgetOf(window)); // goes with the window
    QObject::connect(timer, &QTimer::timeout, std::move(tick));
    // With an interval of 0 the timer fires whenever the event loop has worked through the waiting
    // events, in nested loops too.
    timer->start(0);
}

void ScrollBy(CDialogEx& dialog, UINT code) {
    // A code that the switch does not know leaves this action, which moves nothing.
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (code) {
    case afx::SB_LINEUP:
        action = QAbstractSlider::SliderSingleStepSub;
        break;
    case afx::SB_LINEDOWN:
        action = QAbstractSlider::SliderSingleStepAdd;
        break;
    case afx::SB_PAGEUP:
        action = QAbstractSlider::SliderPageStepSub;
        break;
    case afx::SB_PAGEDOWN:
        action = QAbstractSlider::SliderPageStepAdd;
        break;
    default:
        break;
    }
    // Moves by the bar's own single or page step, so the steps that the dialog gave the bar are
    // tested too.
    ScrollBarOf(dialog)->triggerAction(action);
}

void DragThumb(CDialogEx& dialog, int pos) {
    // The bar holds the position within its range and, while tracking is on, takes it as its value
    // at once.
    ScrollBarOf(dialog)->setSliderPosition(pos);
}

bool IsScrollBarEnabled(CDialogEx& dialog) {
    return ScrollBarOf(dialog)->isEnabled();
}

int ScrollBarWidth(CDialogEx& dialog) {
    return ScrollBarOf(dialog)->width();
}

Extent WindowSize(CWnd* window) {
    const QSize size = WidgetOf(window)->size();
    return {size.width(), size.height()};
}

void Resize(CWnd* window, int width, int height) {
    WidgetOf(window)->resize(width, height);
    QApplication::processEvents();
}

Extent MinimumSize(CWnd* window) {
    const QSize size = WidgetOf(window)->minimumSize();
    return {size.width(), size.height()};
}

CRect FrameRect(CWnd* window) {
    return FromQRect(WidgetOf(window)->frameGeometry());
}

bool HasScreenAt(double scale) {
    return ScreenAt(scale) != nullptr;
}

void PutOn(CWnd* window, double scale) {
    // Needs a screen of that scale, which HasScreenAt tells beforehand; AvailableArea has the same
    // precondition.
    PutOn(WidgetOf(window), ScreenAt(scale));
}

CRect AvailableArea(double scale) {
    return FromQRect(ScreenAt(scale)->availableGeometry());
}

double ScaleOf(CWnd* window) {
    return WidgetOf(window)->devicePixelRatioF();
}

// Gives device pixels without rounding, a top-level window at the origin and a child relative to
// its parent. At scale 1.5 a child at x 10 with width 50 reaches from 15 to 90.
DeviceRect DevicePlace(CWnd* window) {
    QWidget* widget = WidgetOf(window);
    const qreal scale = widget->window()->devicePixelRatioF();
    const QRect place = widget->isWindow() ? QRect(QPoint(), widget->size()) : widget->geometry();
    return {place.x() * scale, place.y() * scale, (place.x() + place.width()) * scale,
            (place.y() + place.height()) * scale};
}

Picture Paint(CWnd* window) {
    // The grab has the widget's device pixel ratio, so the picture is measured in device pixels:
    // 200 x 100 at scale 1.5 gives 300 x 150.
    const QImage image = WidgetOf(window)->grab().toImage();
    Picture picture{image.width(), image.height(), {}};
    picture.pixels.reserve(static_cast<std::size_t>(image.width()) *
                           static_cast<std::size_t>(image.height()));
    // Row by row from the top, so the pixel (x, y) lands at index y * width + x.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            picture.pixels.push_back(afx::RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)));
        }
    }
    return picture;
}

struct PaintWatch::Impl : QObject {
    explicit Impl(std::function<void(CWnd*)> painted) : m_painted(std::move(painted)) {}
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // WndOfObject may lead from another object to a window, so the paint counts just when
            // the object is that window's own widget.
            if (CWnd* wnd = afx::WndOfObject(object); wnd != nullptr && WidgetOf(wnd) == object) {
                m_painted(wnd);
            }
        }
        // The event goes on to its receiver, so the callback runs before the widget paints.
        return false;
    }
    std::function<void(CWnd*)> m_painted;
};

PaintWatch::PaintWatch(std::function<void(CWnd*)> painted)
    : m_pImpl(std::make_unique<Impl>(std::move(painted))) {
    // A filter on the application sees the events of the widgets before they do, so no widget
    // needs a filter of its own.
    qApp->installEventFilter(m_pImpl.get());
}

PaintWatch::~PaintWatch() {
    qApp->removeEventFilter(m_pImpl.get());
}

std::wstring ShownToolTip(CWnd* control) {
    return WidgetOf(control)->toolTip().toStdWString();
}

bool HasFocus(CWnd* control) {
    return WidgetOf(control)->hasFocus();
}

int ProgressPos(CWnd* bar) {
    // The window must be a progress bar, as the cast gives null for another widget.
    return qobject_cast<QProgressBar*>(WidgetOf(bar))->value();
}

bool ShowsWaitCursor() {
    // Null while no override cursor is set.
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

} // namespace test
