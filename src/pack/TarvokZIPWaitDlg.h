#pragma once

#include "job/ZipJob.h"
#include "pack/PackingObserver.h"
#include "platform/afx/Dialog.h"
#include "platform/afx/ProgressCtrl.h"

#include <chrono>
#include <string>

// The progress dialog of one packing run (PackingRun), started in OnInitDialog: the file in
// hand, the progress bar, and a Cancel button that takes effect at once, inside a file too.
// While the run goes on, the dialog's own events are handled at most once per frame, and no
// other window's timers or input act. Ends with IDOK, IDCANCEL, kNotWritten when the archive
// could not be written, or kFinishedWithoutReport when only the run report could not be stored.
class CTarvokZIPWaitDlg : public afx::CDialogEx, private PackingObserver {
public:
    static constexpr int kNotWritten = 3;
    static constexpr int kFinishedWithoutReport = 4;
    // Steps of the progress bar: fine enough to move during a large file of a large run.
    static constexpr int kProgressMax = 10000;

    explicit CTarvokZIPWaitDlg(afx::CWnd* pParent = nullptr);
    ~CTarvokZIPWaitDlg() override;

    afx::BOOL OnInitDialog() override;

    // The bar's position for kB done of kB in all: 0 while nothing was counted, never past
    // the end when more was packed than counted.
    static int ProgressPosition(double doneKB, double totalKB);

    ZipJob* m_pJob = nullptr;

protected:
    const afx::MessageMap& GetMessageMap() const override;
    void OnCancelRun();

private:
    bool StopRequested() override;
    void FileStarted(const std::wstring& path) override;
    void Progressed(double doneKB, double totalKB) override;
    void PumpMessages();

    bool m_bCancel = false;
    int m_nPos = 0;     // the position the run has reached
    int m_nLastPos = 0; // the position the bar shows
    std::chrono::steady_clock::time_point m_tLastPump;
    std::wstring m_strPacking; // "Added to zip file:" and two line ends
    std::wstring m_strStatus;  // for reuse: the status line being set
    afx::CProgressCtrl* m_ctrlProgress = nullptr;
};
