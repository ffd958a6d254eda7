#include "platform/afx/WinApp.h"

#include "platform/afx/UserApi.h"
#include "platform/afx/qt/Contrast.h"
#include "platform/afx/qt/QtBridge.h"
#include "platform/win/Format.h"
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
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Qt cannot start without a display it can open: it then says so in lines of its own, that
// speak of reinstalling, and aborts. While the application is being made, Qt's messages are
// held back; a fatal one (no platform could be opened) becomes the program's one line in the
// user's language and exit status 1, before anything of the program exists. Otherwise the
// held messages go on as Qt would have written them.
class StartWatch {
public:
    explicit StartWatch(std::string noDisplayLine) : m_strNoDisplay(std::move(noDisplayLine)) {
        s_pActive = this;
        qInstallMessageHandler(&StartWatch::Take);
    }
    ~StartWatch() {
        qInstallMessageHandler(nullptr);
        s_pActive = nullptr;
        for (const Held& held : m_aHeld) {
            const QMessageLogContext context(held.file.c_str(), held.line, held.function.c_str(),
                                             held.category.c_str());
            qt_message_output(held.type, context, held.text);
        }
    }
    StartWatch(const StartWatch&) = delete;
    StartWatch& operator=(const StartWatch&) = delete;

private:
    struct Held {
        QtMsgType type;
        std::string file;
        int line;
        std::string function;
        std::string category;
        QString text;
    };

    static void Take(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        StartWatch* watch = s_pActive;
        if (watch == nullptr) {
            return;
        }
        if (type == QtFatalMsg) {
            std::fputs((watch->m_strNoDisplay + "\n").c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(1);
        }
        auto text8 = [](const char* s) { return std::string(s != nullptr ? s : ""); };
        watch->m_aHeld.push_back({type, text8(context.file), context.line, text8(context.function),
                                  text8(context.category), text});
    }

    static inline StartWatch* s_pActive = nullptr;
    std::string m_strNoDisplay;
    std::vector<Held> m_aHeld;
};

} // namespace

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
    std::optional<StartWatch> watch;
    if (app.m_nNoDisplayTextId != 0) {
        watch.emplace(win::WideToUtf8(
            win::FormatString(win::LoadStringW(app.m_nNoDisplayTextId), {win::Utf8ToWide(name)})));
    }
    QApplication application(qtArgc, qtArgv);
    watch.reset();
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

std::wstring AfxGetAppName() {
    QString path = QCoreApplication::applicationFilePath();
    return FromQString(QFileInfo(path).completeBaseName());
}

} // namespace afx
