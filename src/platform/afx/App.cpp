#include "platform/afx/App.h"

#include "platform/afx/Internal.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/ResourceTables.h"
#include "platform/win/StringTable.h"
#include "platform/win/Text.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QSettings>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <string>

namespace afx {

namespace {

CWinApp* g_pApp = nullptr;
bool g_bWaitCursor = false;
bool g_bTaskbarAvailable = true;

std::deque<int>& MessageBoxAnswers() {
    static std::deque<int> answers;
    return answers;
}

std::deque<std::optional<std::wstring>>& PickerAnswers() {
    static std::deque<std::optional<std::wstring>> answers;
    return answers;
}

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

double RelativeLuminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    double la = RelativeLuminance(a);
    double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Qt's disabled text is a faint grey (1.6 : 1 on a light dialog, and white on the light-red
// highlight in a dark palette), where Windows draws disabled and read-only values legibly. The
// disabled text roles keep the colour of the active ones, dimmed only as far as they stay
// legible.
void MakeDisabledTextLegible() {
    QPalette palette = QApplication::palette();
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> roles[] = {
        {QPalette::Text, QPalette::Base},
        {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},
    };
    for (auto [text, background] : roles) {
        QColor ground = palette.color(QPalette::Disabled, background);
        if (Contrast(palette.color(QPalette::Disabled, text), ground) < 4.5) {
            palette.setColor(QPalette::Disabled, text,
                             LegibleOn(palette.color(QPalette::Active, text), ground));
        }
    }
    QApplication::setPalette(palette);
}

// Cursor handles are the names of the cursors.
HCURSOR CursorHandle(const wchar_t* name) {
    return reinterpret_cast<HCURSOR>(const_cast<wchar_t*>(name));
}

} // namespace

QColor LegibleOn(const QColor& ink, const QColor& background) {
    // WCAG asks 4.5 : 1 of the ink; small text is drawn with few pixels of full ink, so the
    // colour keeps a margin above it.
    constexpr double kLegible = 7.0;
    auto mixed = [&](double t) {
        return QColor::fromRgbF(
            static_cast<float>(ink.redF() + (background.redF() - ink.redF()) * t),
            static_cast<float>(ink.greenF() + (background.greenF() - ink.greenF()) * t),
            static_cast<float>(ink.blueF() + (background.blueF() - ink.blueF()) * t));
    };
    if (Contrast(ink, background) < kLegible) {
        return ink;
    }
    double legible = 0;
    double faint = 1;
    for (int step = 0; step < 16; ++step) {
        double t = (legible + faint) / 2;
        (Contrast(mixed(t), background) >= kLegible ? legible : faint) = t;
    }
    return mixed(legible);
}

namespace {

// What the desktop knows the program by: the class of its windows (WM_CLASS), the desktop
// entry that launched it (a Wayland window's app id, which the dock matches to the entry) and
// the icon of every window, message boxes and the progress dialog included.
void ApplyDesktopIdentity(const CWinApp& app) {
    if (app.m_pszAppName != nullptr) {
        QCoreApplication::setApplicationName(QString::fromWCharArray(app.m_pszAppName));
    }
    if (app.m_pszDesktopId != nullptr) {
        QGuiApplication::setDesktopFileName(QString::fromUtf8(app.m_pszDesktopId));
    }
    if (HICON icon = LoadIconW(app.m_nWindowIconId); icon != nullptr) {
        QApplication::setWindowIcon(*reinterpret_cast<QIcon*>(icon));
    }
}

} // namespace

CWinApp::CWinApp(const wchar_t* appName) : m_pszAppName(appName) {
    g_pApp = this;
}

CWinApp::~CWinApp() {
    if (g_pApp == this) {
        g_pApp = nullptr;
    }
}

BOOL CWinApp::InitInstance() {
    return 1;
}

int CWinApp::ExitInstance() {
    return 0;
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

int AfxWinMain(int argc, char** argv, CWinApp& app) {
    // The program takes no options, and Qt would take its own from the command line
    // (-platform, -style, -reverse, ...): Qt is given the program's name alone. On X11 that
    // name is the instance part of the windows' class, so it is the application's name, not
    // whatever the program file is called.
    static std::string name = app.m_pszAppName != nullptr
                                  ? win::WideToUtf8(app.m_pszAppName)
                                  : (argc > 0 && argv[0] != nullptr ? argv[0] : "TarvokZIP");
    static char* qtArgv[] = {name.data(), nullptr};
    static int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);
    ApplyDesktopIdentity(app);
    MakeDisabledTextLegible();
    // Qt's file dialogs keep their history in the user's settings file; this program keeps
    // none. The path names no folder that could exist, so nothing is read or written there.
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, "/dev/null");
    }
    // Qt's own texts (the buttons of message boxes, the pickers) in the program's language.
    QTranslator qtTexts;
    if (win::GetUserDefaultUILanguage() == win::LANG_GERMAN_GERMANY &&
        qtTexts.load(QLocale(QLocale::German), "qtbase", "_",
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTexts);
    }
    if (app.InitInstance()) {
        application.exec();
    }
    return app.ExitInstance();
}

void AfxEnableControlContainer() {}

std::wstring AfxGetAppName() {
    QString path = QCoreApplication::applicationFilePath();
    return FromQString(QFileInfo(path).completeBaseName());
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    return init != nullptr;
}

void CMFCVisualManager::SetDefaultManager(const void* /*runtimeClass*/) {
    // Qt's own style follows the desktop's theme.
}

const void* CMFCVisualManagerWindows::RuntimeClass() {
    static const char tag = 0;
    return &tag;
}

int AfxMessageBox(const std::wstring& text, UINT type) {
    std::wstring caption = AfxGetAppName();
    if (!MessageBoxAnswers().empty()) {
        hooks::ShownMessages().push_back({text, caption, type});
        int answer = MessageBoxAnswers().front();
        MessageBoxAnswers().pop_front();
        return answer;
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

BOOL PeekMessageW(MSG* /*msg*/, HWND /*hwnd*/, UINT /*filterMin*/, UINT /*filterMax*/,
                  UINT /*remove*/) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

BOOL TranslateMessage(const MSG* /*msg*/) {
    return 0;
}

LRESULT DispatchMessageW(const MSG* /*msg*/) {
    return 0;
}

win::HRESULT ITaskbarList3::SetProgressState(HWND hwnd, TBPFLAG state) {
    for (auto& entry : m_states) {
        if (entry.first == hwnd) {
            entry.second = state;
            return win::S_OK;
        }
    }
    m_states.emplace_back(hwnd, state);
    return win::S_OK;
}

TBPFLAG ITaskbarList3::GetProgressState(HWND hwnd) const {
    for (const auto& entry : m_states) {
        if (entry.first == hwnd) {
            return entry.second;
        }
    }
    return TBPF_NOPROGRESS;
}

ITaskbarList3* CreateTaskbarList() {
    return g_bTaskbarAvailable ? new ITaskbarList3 : nullptr;
}

std::optional<std::optional<std::wstring>> TakePickerAnswer() {
    if (PickerAnswers().empty()) {
        return std::nullopt;
    }
    std::optional<std::wstring> answer = PickerAnswers().front();
    PickerAnswers().pop_front();
    return answer;
}

void WaitUntilExposed(QWidget* window) {
    window->activateWindow();
    QDeadlineTimer deadline(2000);
    while (window->windowHandle() != nullptr && !window->windowHandle()->isExposed() &&
           !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    window->repaint();
}

namespace hooks {

void QueueMessageBoxAnswer(int answer) {
    MessageBoxAnswers().push_back(answer);
}

std::vector<ShownMessage>& ShownMessages() {
    static std::vector<ShownMessage> shown;
    return shown;
}

void QueuePickerAnswer(std::optional<std::wstring> windowsPath) {
    PickerAnswers().push_back(std::move(windowsPath));
}

void SetTaskbarAvailable(bool available) {
    g_bTaskbarAvailable = available;
}

void ClearMessageBoxes() {
    MessageBoxAnswers().clear();
    ShownMessages().clear();
}

} // namespace hooks

} // namespace afx
