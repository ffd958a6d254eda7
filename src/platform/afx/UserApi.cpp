#include "platform/afx/UserApi.h"

#include "platform/afx/QtBridge.h"
#include "platform/afx/ResourceTables.h"
#include "platform/afx/TestHooks.h"
#include "platform/afx/WinApp.h"
#include "platform/afx/Wnd.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QWindow>

#include <map>
#include <optional>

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

// A message's text with a place to break the line after every backslash and, in a run of
// characters without one, every kMaxRun characters: a path wider than the box wraps onto as
// many lines as it needs instead of being cut, as a Windows message box wraps it.
QString Wrappable(const QString& text) {
    constexpr int kMaxRun = 24;
    const QChar breakHere(0x200B); // zero-width space
    QString out;
    int run = 0;
    for (QChar c : text) {
        if (run >= kMaxRun && !c.isSpace()) {
            out += breakHere;
            run = 0;
        }
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (c == '\\') {
            out += breakHere;
            run = 0;
        }
    }
    return out;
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
    QMessageBox box(QMessageBox::Warning, ToQString(caption), Wrappable(ToQString(text)),
                    okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                    QApplication::activeWindow());
    if ((type & 0xF0) == MB_ICONINFORMATION) {
        box.setIcon(QMessageBox::Information);
    }
    return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
}

HCURSOR LoadCursorW(void* /*instance*/, const wchar_t* name) {
    return CursorHandle(name);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = CursorHandle(g_bWaitCursor ? IDC_WAIT : IDC_ARROW);
    bool wait = cursor == CursorHandle(IDC_WAIT);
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

int GetSystemMetrics(int index) {
    return index == SM_CXICON || index == SM_CYICON ? 32 : 0;
}

BOOL PeekMessageW(MSG* /*msg*/, HWND hwnd, UINT /*filterMin*/, UINT /*filterMax*/,
                  UINT /*remove*/) {
    QWidget* window = hwnd != nullptr ? reinterpret_cast<CWnd*>(hwnd)->GetWidget() : nullptr;
    if (window == nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return 0;
    }
    WindowMessagesOnly only(window->window());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

BOOL TranslateMessage(const MSG* /*msg*/) {
    return 0;
}

LRESULT DispatchMessageW(const MSG* /*msg*/) {
    return 0;
}

} // namespace afx
