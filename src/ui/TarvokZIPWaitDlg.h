#pragma once

#include "job/ZipJob.h"
#include "pack/PackingRun.h"
#include "platform/afx/Dialog.h"
#include "platform/afx/ProgressCtrl.h"
#include "platform/win/WorkerPool.h"

#include <memory>
#include <string>

// The progress dialog of one packing run (PackingRun), started in OnInitDialog on a thread of
// its own with a copy of the job: the file in hand, the progress bar, and a Cancel button that
// takes effect at the run's next look, inside a file too. The dialog's thread only shows what
// the run posts, so the window answers at every moment. Ends with IDCANCEL when the run was
// cancelled, IDOK otherwise; GetResult tells how the run ended. A run that cannot be started,
// or that fails on its way, ends as NotWritten; a Cancel ends the dialog within a second even
// when the run's thread waits on a file that no longer answers (it stops when the wait ends).
class CTarvokZIPWaitDlg : public afx::CDialogEx {
public:
    // Steps of the progress bar: fine enough to move during a large file of a large run.
    static constexpr int kProgressMax = 10000;
    // Posted by the run: news of its progress (the newest is with the watch), and its end
    // (wParam: the PackingRun::Result).
    static constexpr afx::UINT WM_RUN_PROGRESS = afx::WM_APP + 1;
    static constexpr afx::UINT WM_RUN_DONE = afx::WM_APP + 2;
    // How long a cancelled run may take to end before the dialog ends without it.
    static constexpr afx::UINT kCancelGraceMs = 300;

    explicit CTarvokZIPWaitDlg(afx::CWnd* pParent = nullptr);
    ~CTarvokZIPWaitDlg() override;

    afx::BOOL OnInitDialog() override;

    // The bar's position for kB done of kB in all: 0 while nothing was counted, never past
    // the end when more was packed than counted.
    static int ProgressPosition(double doneKB, double totalKB);

    // How the run ended: Cancelled until it has.
    PackingRun::Result GetResult() const { return m_result; }

    ZipJob* m_pJob = nullptr;

protected:
    const afx::MessageMap& GetMessageMap() const override;
    void OnCancelRun();
    afx::LRESULT OnRunProgress(afx::WPARAM wParam, afx::LPARAM lParam);
    afx::LRESULT OnRunDone(afx::WPARAM wParam, afx::LPARAM lParam);
    void OnTimer(afx::UINT_PTR nIDEvent);

private:
    static constexpr afx::UINT_PTR kCancelTimer = 1;

    // What the run's thread and the dialog share: the run's newest news and the cancel.
    class RunWatch;

    std::shared_ptr<RunWatch> m_pWatch;
    std::wstring m_strPacking; // "Added to zip file:" and two line ends
    std::wstring m_strFile;    // the file shown
    int m_nShownPos = 0;       // the bar's position
    bool m_bCancelled = false; // Cancel was given: the dialog ends soon with or without the run
    PackingRun::Result m_result = PackingRun::Result::Cancelled;
    afx::CProgressCtrl* m_ctrlProgress = nullptr;
    // The run's thread; nothing waits for it.
    win::CWorkerPool m_pool{1};
};
