// The application object's defaults, the same on both halves; each half has its own start
// and message loop.

#include "platform/afx/WinApp.h"

namespace afx {

CWinApp::CWinApp(const wchar_t* appName) : m_pszAppName(appName) {}

CWinApp::~CWinApp() = default;

BOOL CWinApp::InitInstance() {
    return 1;
}

int CWinApp::ExitInstance() {
    return 0;
}

void AfxEnableControlContainer() {}

} // namespace afx
