#include "platform/afx/UserApi.h"

#include "platform/afx/ResourceTables.h"
#include "platform/afx/TestHooks.h"
#include "platform/afx/WinApp.h"
#include "platform/afx/Wnd.h"
#include "platform/afx/qt/QtBridge.h"
#include "platform/afx/qt/WndImpl.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace afx {

namespace {

bool g_bWaitCursor = false;

// While messages of one window are pumped: timers and input of the program's other windows
// wait (a timer fires at its next interval; input to them is dropped, as Windows drops input
// to a disabled owner). Painting, the window system's own events and everything that belongs
// to no window (the accessibility bus, Qt's own machinery) go on.
class WindowMessagesOnly : public QObject {
public:
    explicit WindowMessagesOnly(QWidget* window) : m_pWindow(window) {
        qApp->installEventFilter(this);
    }
    ~WindowMessagesOnly() override { qApp->removeEventFilter(this); }
    WindowMessagesOnly(const WindowMessagesOnly&) = delete;
    WindowMessagesOnly& operator=(const WindowMessagesOnly&) = delete;

    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Timer:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
            return IsOtherWindow(object);
        default:
            return false;
        }
    }

private:
    bool IsOtherWindow(const QObject* object) const {
        for (; object != nullptr; object = object->parent()) {
            if (object->isWidgetType()) {
                return static_cast<const QWidget*>(object)->window() != m_pWindow;
            }
            if (object->isWindowType()) {
                return object != m_pWindow->windowHandle();
            }
        }
        return false;
    }

    QWidget* m_pWindow;
};

// A message's text that wraps at spaces where it can and anywhere where it must: a path wider
// than the box takes as many lines as it needs instead of being cut, as a Windows message box
// wraps it. The text itself stays as written, for the accessibility bus and for Ctrl+C.
class MessageText : public QLabel {
public:
    explicit MessageText(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QMargins margins = contentsMargins();
        return Lay(width - margins.left() - margins.right() - Reserve()).second + margins.top() +
               margins.bottom();
    }
    // The text on as few lines as its line breaks allow.
    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        const int width = NaturalWidth() + Reserve() + margins.left() + margins.right();
        return {width, heightForWidth(width)};
    }
    // A long text may be narrowed to about 60 characters a line; the box takes its width from
    // this, and the height from heightForWidth.
    QSize minimumSizeHint() const override {
        const QMargins margins = contentsMargins();
        const int width = std::min(NaturalWidth(), fontMetrics().averageCharWidth() * 60) +
                          Reserve() + margins.left() + margins.right();
        return {width, heightForWidth(width)};
    }

    // Ctrl+C in the box copies the text as written. Qt does so on Windows itself (with the
    // caption and the buttons, as Windows does); elsewhere its box copies nothing.
    bool eventFilter(QObject* watched, QEvent* event) override {
#ifndef Q_OS_WIN
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(text());
            return true;
        }
#endif
        return QLabel::eventFilter(watched, event);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect();
        Lay(area.width() - Reserve()).first->draw(&painter, area.topLeft());
    }

private:
    // Room at the right of every line for a glyph that reaches past its advance.
    int Reserve() const {
        return fontMetrics().averageCharWidth() / 2;
    }

    int NaturalWidth() const {
        return static_cast<int>(std::ceil(Lay(QWIDGETSIZE_MAX).first->maximumWidth()));
    }

    // The text laid out into lines of `lineWidth`; the layout and its height.
    std::pair<std::unique_ptr<QTextLayout>, int> Lay(int lineWidth) const {
        QString shown = text();
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        auto layout = std::make_unique<QTextLayout>(shown, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        const int leading = fontMetrics().leading();
        qreal height = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(std::max(lineWidth, 1));
            height += leading;
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout->endLayout();
        return {std::move(layout), static_cast<int>(std::ceil(height))};
    }
};

// Puts MessageText in the place of the box's own label: that label wraps at spaces only, and a
// long path would be cut. The box's label moves to `setAside`, out of the box's layout and out of
// what the accessibility bus shows, and lives on for the box, which asks it for the text.
void ShowWrappingText(QMessageBox& box, QWidget& setAside) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (grid == nullptr || label == nullptr || grid->indexOf(label) < 0) {
        return;
    }
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    auto* text = new MessageText(box.text(), &box);
    text->setContentsMargins(label->contentsMargins());
    text->setAlignment(label->alignment());
    label->setParent(&setAside);
    grid->addWidget(text, row, column, rows, columns);
    box.installEventFilter(text);
}

// Cursor handles are the names of the cursors.
HCURSOR CursorHandle(const wchar_t* name) {
    return reinterpret_cast<HCURSOR>(const_cast<wchar_t*>(name));
}

} // namespace

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    return init != nullptr;
}

int AfxMessageBox(const std::wstring& text, UINT type) {
    std::wstring caption = AfxGetAppName();
    if (std::optional<int> answer = hooks::TakeMessageBoxAnswer()) {
        hooks::ShownMessages().push_back({text, caption, type});
        return *answer;
    }
    bool okCancel = (type & 0xF) == MB_OKCANCEL;
    QWidget setAside; // outlives the box
    QMessageBox box(QMessageBox::Warning, ToQString(caption), ToQString(text),
                    okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                    QApplication::activeWindow());
    if ((type & 0xF0) == MB_ICONINFORMATION) {
        box.setIcon(QMessageBox::Information);
    }
    ShowWrappingText(box, setAside);
    return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
}

HCURSOR LoadCursorW(void* /*instance*/, const wchar_t* name) {
    return CursorHandle(name);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = CursorHandle(g_bWaitCursor ? IDC_WAIT : IDC_ARROW);
    // By name: each file may hold its own copy of the name's text (a sanitizer build does).
    bool wait =
        cursor != nullptr && std::wcscmp(reinterpret_cast<const wchar_t*>(cursor), IDC_WAIT) == 0;
    if (wait && !g_bWaitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (!wait && g_bWaitCursor) {
        QApplication::restoreOverrideCursor();
    }
    g_bWaitCursor = wait;
    return previous;
}

HICON LoadIconW(UINT id) {
    static std::map<UINT, QIcon> loaded;
    if (auto it = loaded.find(id); it != loaded.end()) {
        return reinterpret_cast<HICON>(&it->second);
    }
    for (const IconResource& icon : RegisteredIcons()) {
        if (icon.id == id) {
            QIcon& entry = loaded[id];
            for (IconImage image : icon.images) {
                QPixmap picture;
                if (picture.loadFromData(image.data(), static_cast<uint>(image.size()), "PNG")) {
                    entry.addPixmap(picture);
                }
            }
            return reinterpret_cast<HICON>(&entry);
        }
    }
    return nullptr;
}

BOOL PeekMessageW(MSG* /*msg*/, HWND hwnd, UINT /*filterMin*/, UINT /*filterMax*/,
                  UINT /*remove*/) {
    CWnd* wnd = hwnd != nullptr ? CWnd::FromHandle(hwnd) : nullptr;
    QWidget* window = wnd != nullptr ? WidgetOf(wnd) : nullptr;
    if (window == nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return 0;
    }
    WindowMessagesOnly only(window->window());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

} // namespace afx
