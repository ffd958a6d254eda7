#include "pack/TarvokZIPWaitDlg.h"

#include "Resource.h"
#include "pack/PackingRun.h"
#include "platform/afx/UserApi.h"
#include "platform/win/StringTable.h"

using namespace afx;

namespace {

// How often the run's window handles its events: once a frame of a 60 Hz screen.
constexpr std::chrono::microseconds kPumpInterval{16667};

} // namespace

CTarvokZIPWaitDlg::CTarvokZIPWaitDlg(CWnd* pParent) : CDialogEx(IDD_TARVOKZIP_WAIT, pParent) {}

CTarvokZIPWaitDlg::~CTarvokZIPWaitDlg() = default;

const MessageMap& CTarvokZIPWaitDlg::GetMessageMap() const {
    using T = CTarvokZIPWaitDlg;
    static const MessageMap map = {
        OnBnClicked<T>(IDCANCEL, &T::OnCancelRun),
    };
    return map;
}

// The Cancel button only asks; the run stops at its next look, within a frame.
void CTarvokZIPWaitDlg::OnCancelRun() {
    m_bCancel = true;
}

BOOL CTarvokZIPWaitDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) {
        cancel->SetWindowTextW(win::LoadStringW(IDS_CANCEL));
    }
    if (CWnd* text = GetDlgItem(IDC_WAIT_TEXT)) {
        text->SetWindowTextW(win::LoadStringW(IDS_PACKING));
    }
    m_strPacking = win::LoadStringW(IDS_PACKING) + L"\n\n";
    m_ctrlProgress = dynamic_cast<CProgressCtrl*>(GetDlgItem(IDC_WAIT_PROGRESS));
    if (m_ctrlProgress != nullptr) {
        m_ctrlProgress->SetRange32(0, kProgressMax);
        // Named by the dialog's status, for screen readers ("Added to zip file").
        std::wstring status = win::LoadStringW(IDS_PACKING);
        while (!status.empty() && status.back() == L':') {
            status.pop_back();
        }
        m_ctrlProgress->SetAccessibleName(status);
    }
    ShowWindow(SW_SHOW);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

    switch (PackingRun(*m_pJob, *this).Run()) {
    case PackingRun::Result::Finished:
        OnOK();
        break;
    case PackingRun::Result::FinishedWithoutReport:
        EndDialog(kFinishedWithoutReport);
        break;
    case PackingRun::Result::Cancelled:
        OnCancel();
        break;
    case PackingRun::Result::NotWritten:
        EndDialog(kNotWritten);
        break;
    }
    return 1;
}

bool CTarvokZIPWaitDlg::StopRequested() {
    // Asked before each file and for every piece of a large one: the window answers (the
    // desktop's ping, a repaint, Cancel) once a frame, which costs a run of many small files
    // nothing.
    auto now = std::chrono::steady_clock::now();
    if (now - m_tLastPump >= kPumpInterval) {
        if (m_nPos != m_nLastPos && m_ctrlProgress != nullptr) {
            m_nLastPos = m_nPos;
            m_ctrlProgress->SetPos(m_nPos);
        }
        PumpMessages();
        m_tLastPump = std::chrono::steady_clock::now();
    }
    return m_bCancel;
}

void CTarvokZIPWaitDlg::FileStarted(const std::wstring& path) {
    if (CWnd* text = GetDlgItem(IDC_WAIT_TEXT)) {
        m_strStatus.assign(m_strPacking).append(path);
        text->SetWindowTextW(m_strStatus);
    }
}

void CTarvokZIPWaitDlg::Progressed(double doneKB, double totalKB) {
    m_nPos = ProgressPosition(doneKB, totalKB);
}

int CTarvokZIPWaitDlg::ProgressPosition(double doneKB, double totalKB) {
    if (totalKB <= 0) {
        return 0; // nothing was counted: the bar stays at 0
    }
    double position = doneKB / totalKB * kProgressMax;
    return position >= kProgressMax ? kProgressMax : static_cast<int>(position);
}

void CTarvokZIPWaitDlg::PumpMessages() {
    // Only this dialog's messages: the window's own events and Cancel; the owner's timers
    // wait until the run is over.
    MSG msg;
    while (PeekMessageW(&msg, GetSafeHwnd(), 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
