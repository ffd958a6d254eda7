#include "app/TarvokZIPApp.h"

#include "job/ZipJob.h"
#include "ui/TarvokZIPDlg.h"

#include <memory>

using namespace afx;

namespace {
constexpr DWORD kRestartManagerSupportRestart = 1;
} // namespace

CTarvokZIPApp theApp;

CTarvokZIPApp::CTarvokZIPApp() {
    m_dwRestartManagerSupportFlags = kRestartManagerSupportRestart;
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
