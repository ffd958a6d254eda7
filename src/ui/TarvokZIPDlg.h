#pragma once

#include "Resource.h"
#include "job/ZipJob.h"
#include "platform/afx/Brush.h"
#include "platform/afx/Button.h"
#include "platform/afx/Dialog.h"
#include "platform/afx/Edit.h"
#include "platform/afx/EditBrowseCtrl.h"
#include "platform/afx/Static.h"
#include "platform/afx/TaskbarList.h"
#include "platform/afx/ToolTipCtrl.h"
#include "platform/win/WorkerPool.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The main window: the target archive and the suite's directories above, one row per source
// below, each row counted live. Works on the job in place.
//
// Rows are counted by workers (CWorkerPool), which get copies of a row's directory, mask and limit
// and post WM_COUNT_DONE when they have the count; the job and the controls are this thread's
// alone. A row shows "..." until its newest count is in; a count overtaken by a newer one of the
// same row is stopped and its result dropped.
class CTarvokZIPDlg : public afx::CDialogEx {
public:
    // A worker has counted a row: wParam is the row, lParam the count's generation.
    static constexpr afx::UINT WM_COUNT_DONE = afx::WM_APP + 1;

    explicit CTarvokZIPDlg(ZipJob* pJob, afx::CWnd* pParent = nullptr);
    ~CTarvokZIPDlg() override;

    afx::BOOL PreTranslateMessage(afx::MSG* pMsg) override;
    afx::BOOL OnInitDialog() override;

    // What the rows show, for tests.
    const afx::CToolTipCtrl& GetToolTips() const { return m_ctrlToolTip; }
    bool IsRowLarge(int i) const { return m_aLargeFlag.at(static_cast<std::size_t>(i)) != 0; }
    bool IsRowEmpty(int i) const { return m_aEmptyFlag.at(static_cast<std::size_t>(i)) != 0; }
    int ScrollLimit() const;
    int GetScrollMax() const { return m_nScrollMax; }
    int GetContentBottom() const { return m_nContentBottom; }
    // Whether a row waits for a count.
    bool IsCountPending(int i) const {
        return m_aPendingCounts.at(static_cast<std::size_t>(i)) != nullptr;
    }

protected:
    const afx::MessageMap& GetMessageMap() const override;

    void OnPaint();
    afx::HCURSOR OnQueryDragIcon();
    void OnStart();
    void OnRowCheck(afx::UINT nID);
    void OnKillFocusTarget();
    void OnClassic();
    void OnUpdateRowPath(afx::UINT nID);
    void OnKillFocusRowField(afx::UINT nID);
    void OnChangeDataDir();
    void OnChangeTarvokDir();
    void OnChangeAppDataDir();
    void OnVScroll(afx::UINT nSBCode, afx::UINT nPos, afx::CScrollBar* pScrollBar);
    void OnSize(afx::UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(afx::MINMAXINFO* pInfo);
    void OnDpiChanged(afx::UINT nDpi, const afx::CRect* pSuggested);
    afx::HBRUSH OnCtlColor(afx::CDC* pDC, afx::CWnd* pWnd, afx::UINT nCtlColor);
    void OnSelectAll();
    afx::LRESULT OnCountDone(afx::WPARAM wParam, afx::LPARAM lParam);

private:
    // What a row's directory field does once the row is counted.
    enum class RowBrowsing {
        Keep,             // stays as it is
        EnableIfEditable, // opens for browsing where the directory is missing or empty
        FollowEditable,   // opens or closes with that
    };
    struct CountRequest;
    struct RowQueue;

    int SourceCount() const;
    // The steps of OnInitDialog.
    void FillForm();
    int LeaveOutHiddenHeaderRows();
    void BuildRows(int rowStep);
    std::wstring RowName(int i) const;
    void NameRow(int i);
    void CountAllRows();

    void RecountRows(std::wstring placeholder);
    // Hands row i to a worker; the row shows "..." until the count is in.
    void StartCount(int i, RowBrowsing browsing);
    bool IsAnySelectedCountPending() const;
    // Shows the totals of the selected rows, unless one of them is still being counted.
    void UpdateTotals();
    void ShowRowResult(int i);
    // Runs a Start that waits for counts once the selected rows are counted.
    void StartWhenCounted();
    void RunStart();
    void SetRowFlags(int i);
    void RegisterLabelToolTip(int i, const std::wstring& text);
    void RegisterCountToolTip(int i);
    void EnableRowBrowsing(int i, bool enable);
    void UnlockAllRows();
    void OnChangeDirectory(afx::UINT nID, std::wstring& field, std::wstring_view placeholder);
    void ComputeScrollRange();
    // The scroll bar shows the range, the page and the position.
    void UpdateScrollBar();
    void ScrollContentBy(int d);
    // The move of one step down or up, cut at the end of the range; none at that end.
    std::optional<int> ScrollStep(bool down, int step) const;
    void CreateRow(int i, int rowStep);
    // Narrows the path fields and moves what stands right of them to the client's width.
    void FitColumnsToWidth(int cx);

    // Control helpers; every control is reached through its identifier.
    void SetItemText(afx::UINT nID, const std::wstring& text);
    std::wstring GetItemText(afx::UINT nID) const;
    void EnableItem(afx::UINT nID, bool enable);
    void RepaintItem(afx::UINT nID);
    afx::CButton* Button(afx::UINT nID) const;
    afx::CMFCEditBrowseCtrl* BrowseField(afx::UINT nID) const;
    afx::CRect ClientRectOf(afx::UINT nID) const;
    // The bottom of the last row, in the client area as it is scrolled now.
    int LastRowBottom() const;

    ZipJob* m_pJob;
    // The controls of the rows made at run time (row 1's come from the template).
    std::vector<std::unique_ptr<afx::CWnd>> m_lstRowControls;
    afx::CToolTipCtrl m_ctrlToolTip;
    bool m_bInitialised = false;
    int m_nScrollPos = 0;
    int m_nScrollMax = 0;
    int m_nScrollPage = 0;
    int m_nContentBottom = 0;
    // Dialog units by which the path fields are narrower than the template, in a window that
    // is narrower than the template.
    int m_nNarrowedDU = 0;
    afx::CBrush m_brHighlight;
    std::array<std::int16_t, ZipJob::kMaxSources> m_aLargeFlag{};
    std::array<std::int16_t, ZipJob::kMaxSources> m_aEmptyFlag{};
    afx::HICON m_hIcon;
    // The taskbar button's progress, made by the first Start.
    std::unique_ptr<afx::ITaskbarList3> m_pTaskbarList;
    // The count each row waits for; none where the row shows its newest count.
    std::array<std::shared_ptr<CountRequest>, ZipJob::kMaxSources> m_aPendingCounts;
    // Per row, the count that waits for a worker; shared with the workers.
    std::array<std::shared_ptr<RowQueue>, ZipJob::kMaxSources> m_aRowQueues;
    afx::LPARAM m_nCountGeneration = 0;
    // Counts that came in while a run packs the job, shown after it.
    std::vector<std::pair<afx::WPARAM, afx::LPARAM>> m_lstHeldCounts;
    bool m_bPacking = false;
    bool m_bStartWaiting = false;
    win::CWorkerPool m_workers;
};
