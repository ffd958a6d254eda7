#include "platform/afx/WinApp.h"

#include "platform/afx/Contrast.h"
#include "platform/afx/QtBridge.h"
#include "platform/afx/UserApi.h"
#include "platform/win/StringTable.h"
#include "platform/win/Text.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QSettings>
#include <QTranslator>

#include <string>
#include <utility>

namespace afx {

namespace {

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

CWinApp::CWinApp(const wchar_t* appName) : m_pszAppName(appName) {}

CWinApp::~CWinApp() = default;

BOOL CWinApp::InitInstance() {
    return 1;
}

int CWinApp::ExitInstance() {
    return 0;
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
    if (win::IsGermanLanguage(win::GetUserDefaultUILanguage()) &&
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

} // namespace afx
