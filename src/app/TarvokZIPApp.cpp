#include "app/TarvokZIPApp.h"

#include "Resource.h"
#include "job/ZipJob.h"
#include "platform/afx/ShellManager.h"
#include "platform/afx/UserApi.h"
#include "platform/afx/VisualManager.h"
#include "platform/afx/VisualManagerWindows.h"
#include "ui/TarvokZIPDlg.h"

#include <memory>

using namespace afx;

namespace {
constexpr DWORD kRestartManagerSupportRestart = 1;
} // namespace

CTarvokZIPApp theApp;

// The desktop entry, the AppStream metadata and the installed icons carry this id as their
// name (the build defines it once, TARVOK_APP_ID).
CTarvokZIPApp::CTarvokZIPApp() : CWinApp(L"TarvokZIP") {
    m_dwRestartManagerSupportFlags = kRestartManagerSupportRestart;
    m_pszDesktopId = TARVOK_APP_ID;
    m_nWindowIconId = IDR_MAINFRAME;
    m_nNoDisplayTextId = IDS_NO_DISPLAY;
}

BOOL CTarvokZIPApp::InitInstance() {
    INITCOMMONCONTROLSEX init{8, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    auto shellManager = std::make_unique<CShellManager>();
    CMFCVisualManager::SetDefaultManager(CMFCVisualManagerWindows::RuntimeClass());

    ZipJob job; // filled with the default job as it is made
    {
        CTarvokZIPDlg dialog(&job);
        dialog.DoModal();
    }
    return 0;
}
