#pragma once

// The application object and the start of the program.

#include "platform/afx/AfxTypes.h"

#include <string>

namespace afx {

class CWinApp {
public:
    explicit CWinApp(const wchar_t* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Returning false ends the program without entering the message loop.
    virtual BOOL InitInstance();
    virtual int ExitInstance();

    DWORD m_dwRestartManagerSupportFlags = 0;
    // What the desktop knows the program by: its name is the class of its windows, the
    // desktop entry's id is a Wayland window's app id, and the icon is every window's icon.
    // Unset, the half's defaults stand (the program file's name, no entry, no icon).
    const wchar_t* m_pszAppName;
    const char* m_pszDesktopId = nullptr;
    UINT m_nWindowIconId = 0;
    // The string that says in one line that no display could be opened (%s: the application's
    // name); the program then ends with status 1. Unset, the half's own words stand (on Qt,
    // Qt's words and an abort).
    UINT m_nNoDisplayTextId = 0;
};

// The program's entry: runs InitInstance of the application object (on Qt, in a Qt application).
int AfxWinMain(int argc, char** argv, CWinApp& app);
// Control containment of the framework; nothing is needed for it on this host.
void AfxEnableControlContainer();
// The program file's name without its extension, the caption of message boxes.
std::wstring AfxGetAppName();

} // namespace afx
