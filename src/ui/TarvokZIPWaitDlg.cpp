#include "ui/TarvokZIPWaitDlg.h"

#include "Resource.h"
#include "pack/PackingObserver.h"
#include "platform/afx/UserApi.h"
#include "platform/win/StringTable.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <stop_token>
#include <utility>

using namespace afx;

// The run's observer on its thread: keeps the newest file and position and posts a
// WM_RUN_PROGRESS at most once a frame and only when none is on its way, so that a run of many
// small files neither floods the window nor takes its thread's time. The run asks whether to
// stop at least every 50 ms, which posts news held back. Outlives the dialog while the run goes
// on.
class CTarvokZIPWaitDlg::RunWatch : public PackingObserver {
public:
    explicit RunWatch(HWND window) : m_hWindow(window) {}

    void Cancel() {
        m_bCancel = true;
        m_stop.request_stop();
    }

    // The newest news, taken on the dialog's thread; the next news is posted again.
    bool TakeNews(std::wstring& file, int& position) {
        m_bPosted = false;
        std::lock_guard lock(m_mutex);
        position = m_nPosition;
        bool fileChanged = std::exchange(m_bFileChanged, false);
        if (fileChanged) {
            file.swap(m_strFile);
        }
        return fileChanged;
    }

    void Finished(PackingRun::Result result) {
        PostMessageW(m_hWindow, WM_RUN_DONE, static_cast<WPARAM>(result), 0);
    }

private:
    bool StopRequested() override {
        PostIfDue();
        return m_bCancel;
    }

    std::stop_token StopToken() const override { return m_stop.get_token(); }

    void FileStarted(const std::wstring& path) override {
        {
            std::lock_guard lock(m_mutex);
            m_strFile = path;
            m_bFileChanged = true;
        }
        Post();
    }

    void Progressed(double doneKB, double totalKB) override {
        int position = ProgressPosition(doneKB, totalKB);
        {
            std::lock_guard lock(m_mutex);
            if (position == m_nPosition) {
                return;
            }
            m_nPosition = position;
        }
        Post();
    }

    void Post() {
        m_bNews = true;
        PostIfDue();
    }

    void PostIfDue() {
        auto now = std::chrono::steady_clock::now();
        if (m_bNews && now - m_tLastPost >= kFrame && !m_bPosted.exchange(true)) {
            m_bNews = false;
            m_tLastPost = now;
            PostMessageW(m_hWindow, WM_RUN_PROGRESS, 0, 0);
        }
    }

    static constexpr std::chrono::microseconds kFrame{16667}; // of a 60 Hz screen

    const HWND m_hWindow;
    std::atomic<bool> m_bCancel = false;
    std::stop_source m_stop;             // stopped with m_bCancel, for the listings of the run
    std::atomic<bool> m_bPosted = false; // a WM_RUN_PROGRESS is on its way
    // The run's thread alone: news not posted yet, and when the last was.
    bool m_bNews = false;
    std::chrono::steady_clock::time_point m_tLastPost;
    std::mutex m_mutex;
    std::wstring m_strFile;
    bool m_bFileChanged = false;
    int m_nPosition = 0;
};

CTarvokZIPWaitDlg::CTarvokZIPWaitDlg(CWnd* pParent) : CDialogEx(IDD_TARVOKZIP_WAIT, pParent) {}

CTarvokZIPWaitDlg::~CTarvokZIPWaitDlg() {
    if (m_pWatch) {
        m_pWatch->Cancel(); // a run that outlives its window stops at its next look
    }
}

const MessageMap& CTarvokZIPWaitDlg::GetMessageMap() const {
    using T = CTarvokZIPWaitDlg;
    static const MessageMap map = {
        OnBnClicked<T>(IDCANCEL, &T::OnCancelRun),
        OnMessage<T>(WM_RUN_PROGRESS, &T::OnRunProgress),
        OnMessage<T>(WM_RUN_DONE, &T::OnRunDone),
        OnWmTimer<T>(&T::OnTimer),
    };
    return map;
}

// The Cancel button asks; the run stops at its next look and then ends the dialog. A run that
// waits on a file that no longer answers looks no more: the dialog ends without it, and the
// run, stopped, leaves nothing when its wait ends.
void CTarvokZIPWaitDlg::OnCancelRun() {
    if (m_pWatch) {
        m_pWatch->Cancel();
    }
    // Counted from the first Cancel: more clicks do not put the end off.
    if (!HasEnded() && !std::exchange(m_bCancelled, true)) {
        SetTimer(kCancelTimer, kCancelGraceMs);
    }
}

void CTarvokZIPWaitDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kCancelTimer) {
        return;
    }
    KillTimer(kCancelTimer);
    if (!HasEnded()) {
        m_result = PackingRun::Result::Cancelled;
        EndDialog(IDCANCEL);
    }
}

BOOL CTarvokZIPWaitDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    // Cancel works from the moment the window can be seen, before the run has begun.
    m_pWatch = std::make_shared<RunWatch>(GetSafeHwnd());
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

    // A run that fails on its way has left nothing (its writer and report go with it); one
    // that gets no thread is not made. Either way the dialog hears that nothing was written.
    std::shared_ptr<RunWatch> watch = m_pWatch;
    auto notWritten = [watch] { watch->Finished(PackingRun::Result::NotWritten); };
    if (!m_pool.Submit([watch, job = std::make_shared<const ZipJob>(
                                   *m_pJob)] { watch->Finished(PackingRun(*job, *watch).Run()); },
                       notWritten)) {
        notWritten();
    }
    return 1;
}

LRESULT CTarvokZIPWaitDlg::OnRunProgress(WPARAM, LPARAM) {
    int position = 0;
    if (m_pWatch->TakeNews(m_strFile, position)) {
        if (CWnd* text = GetDlgItem(IDC_WAIT_TEXT)) {
            text->SetWindowTextW(m_strPacking + m_strFile);
        }
    }
    if (m_ctrlProgress != nullptr && position != m_nShownPos) {
        m_nShownPos = position;
        m_ctrlProgress->SetPos(position);
    }
    return 0;
}

LRESULT CTarvokZIPWaitDlg::OnRunDone(WPARAM wParam, LPARAM) {
    if (HasEnded()) {
        return 0; // ended by a Cancel that the run took too long to hear
    }
    KillTimer(kCancelTimer);
    m_result = static_cast<PackingRun::Result>(wParam);
    EndDialog(m_result == PackingRun::Result::Cancelled ? IDCANCEL : IDOK);
    return 0;
}

int CTarvokZIPWaitDlg::ProgressPosition(double doneKB, double totalKB) {
    if (totalKB <= 0) {
        return 0; // nothing was counted: the bar stays at 0
    }
    double position = doneKB / totalKB * kProgressMax;
    return position >= kProgressMax ? kProgressMax : static_cast<int>(position);
}
