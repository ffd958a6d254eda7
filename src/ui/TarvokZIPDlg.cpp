#include "ui/TarvokZIPDlg.h"

#include "job/Placeholders.h"
#include "pack/ArchiveWriter.h"
#include "pack/PackingRun.h"
#include "platform/afx/UserApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/Format.h"
#include "platform/win/StringTable.h"
#include "platform/win/Text.h"
#include "scan/SizeText.h"
#include "ui/RowColumns.h"
#include "ui/TarvokZIPWaitDlg.h"

#include <algorithm>
#include <mutex>

using namespace afx;

namespace {

constexpr COLORREF kHighlightColour = RGB(255, 192, 192);
constexpr int kScrollMargin = 30;    // pixels kept below the last row
constexpr int kMinSizeMarginDU = 10; // beyond the least that the window shows
// How much narrower than in the template the path fields may become in a narrow window; the
// rows' directories keep 106 of their 206 units.
constexpr int kMaxNarrowingDU = 100;
// A template item that begins this close to where the rows' directories begin is a path field
// or its header, and narrows; one further right moves.
constexpr int kPathColumnSlackDU = 4;
// Counting waits on the disk or the share, not on the processor: a few at once, whatever the
// number of cores.
constexpr int kCountThreads = 8;

// A label's text without its colon, as a part of a control's name ("Target File").
std::wstring NameOfLabel(std::wstring text) {
    // Strips colons and spaces from the end only: "A: B: " becomes "A: B", with the inner colon
    // kept. A text of nothing but these characters ends up empty.
    while (!text.empty() && (text.back() == L':' || text.back() == L' ')) {
        text.pop_back();
    }
    return text;
}
// The last identifier of a row block, inclusive, as the message map's ranges need it: a block of
// 100 starting at 2000 would end at 2099.
constexpr UINT kRowIdLast(UINT first) {
    return first + kRowBlockSize - 1;
}

UINT Row(UINT block, int i) {
    return block + static_cast<UINT>(i);
}

void SetWaitCursor(bool wait) {
    SetCursor(LoadCursorW(nullptr, wait ? IDC_WAIT : IDC_ARROW));
}

} // namespace

// A count handed to a worker: copies of what it needs, and what it found once it has posted
// WM_COUNT_DONE (the post is what hands the result over).
struct CTarvokZIPDlg::CountRequest {
    // Goes out as the message's lParam. OnCountDone takes a result only if this still equals the
    // generation of the row's pending request.
    LPARAM generation = 0;
    // What OnCountDone does with the row's browse button: Keep leaves it, EnableIfEditable may
    // only turn it on, FollowEditable turns it on or off.
    RowBrowsing browsing = RowBrowsing::Keep;
    std::wstring directory;
    std::wstring mask;
    std::wstring maxCount;
    std::stop_source stop;
    // Written by the worker before it posts and read by the window only after the message, so it
    // needs no lock. Nothing else may read it earlier.
    ZipJob::FileCount result;
};

// The counts of a row on their way to the workers: one task at most counts a row, taking the
// newest request each time it is through with one, so that a field typed into quickly queues
// no count per key and a row whose share hangs ties up one worker, not one per key.
struct CTarvokZIPDlg::RowQueue {
    std::mutex mutex;
    std::shared_ptr<CountRequest> waiting;
    bool busy = false; // a task is queued or counts
};

CTarvokZIPDlg::CTarvokZIPDlg(ZipJob* pJob, CWnd* pParent)
    : CDialogEx(IDD_TARVOKZIP_DIALOG, pParent), m_pJob(pJob), m_hIcon(LoadIconW(IDR_MAINFRAME)),
      m_workers(kCountThreads) {}

// Closing waits for no count: the workers are told to stop, and what they post finds no window.
CTarvokZIPDlg::~CTarvokZIPDlg() {
    // Slots are null for rows without a running count. The requests themselves live on as long as
    // a worker's task shares them, so a late worker still writes to valid memory.
    for (const std::shared_ptr<CountRequest>& pending : m_aPendingCounts) {
        if (pending) {
            pending->stop.request_stop();
        }
    }
}

const MessageMap& CTarvokZIPDlg::GetMessageMap() const {
    using T = CTarvokZIPDlg;
    // Built once, at the first call, and shared from then on. A path is followed at each edit
    // (EN_UPDATE), a mask or maximum only when its field loses the focus. The ranges cover whole
    // identifier blocks, which can be longer than the rows in use, so the range handlers compare
    // the row with SourceCount() themselves.
    static const MessageMap map = {
        OnWmPaint<T>(&T::OnPaint),
        OnWmQueryDragIcon<T>(&T::OnQueryDragIcon),
        OnBnClicked<T>(IDC_START, &T::OnStart),
        OnBnClickedRange<T>(IDC_ROW_CHECK, kRowIdLast(IDC_ROW_CHECK), &T::OnRowCheck),
        OnEnKillFocus<T>(IDC_TARGET_FILE, &T::OnKillFocusTarget),
        OnBnClicked<T>(IDC_CLASSIC, &T::OnClassic),
        OnEnUpdateRange<T>(IDC_ROW_PATH, kRowIdLast(IDC_ROW_PATH), &T::OnUpdateRowPath),
        OnEnKillFocusRange<T>(IDC_ROW_MASK, kRowIdLast(IDC_ROW_MASK), &T::OnKillFocusRowField),
        OnEnKillFocusRange<T>(IDC_ROW_MAX_COUNT, kRowIdLast(IDC_ROW_MAX_COUNT),
                              &T::OnKillFocusRowField),
        OnEnChange<T>(IDC_DATA_DIR, &T::OnChangeDataDir),
        OnEnChange<T>(IDC_TARVOK_DIR, &T::OnChangeTarvokDir),
        OnEnChange<T>(IDC_APPDATA_DIR, &T::OnChangeAppDataDir),
        OnWmVScroll<T>(&T::OnVScroll),
        OnWmSize<T>(&T::OnSize),
        OnWmGetMinMaxInfo<T>(&T::OnGetMinMaxInfo),
        OnWmDpiChanged<T>(&T::OnDpiChanged),
        OnWmCtlColor<T>(&T::OnCtlColor),
        OnBnClicked<T>(IDC_SELECT_ALL, &T::OnSelectAll),
        OnMessage<T>(WM_COUNT_DONE, &T::OnCountDone),
    };
    return map;
}

// ---------------------------------------------------------------------------------------------
// Control helpers

void CTarvokZIPDlg::SetItemText(UINT nID, const std::wstring& text) {
    // A control that does not exist is passed over without a word, here and in the helpers below,
    // so callers need not know which controls the dialog has.
    if (CWnd* item = GetDlgItem(nID)) {
        item->SetWindowTextW(text);
    }
}

std::wstring CTarvokZIPDlg::GetItemText(UINT nID) const {
    CWnd* item = GetDlgItem(nID);
    return item != nullptr ? item->GetWindowTextW() : std::wstring();
}

void CTarvokZIPDlg::EnableItem(UINT nID, bool enable) {
    if (CWnd* item = GetDlgItem(nID)) {
        item->EnableWindow(enable);
    }
}

void CTarvokZIPDlg::RepaintItem(UINT nID) {
    if (CWnd* item = GetDlgItem(nID)) {
        // RDW_UPDATENOW paints before the call returns, and painting asks OnCtlColor for the
        // brush. Flags that decide the colour must therefore be set before this is called.
        item->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

CButton* CTarvokZIPDlg::Button(UINT nID) const {
    // Gives null both for a missing control and for one of another class, so callers test the
    // result before use.
    return dynamic_cast<CButton*>(GetDlgItem(nID));
}

CMFCEditBrowseCtrl* CTarvokZIPDlg::BrowseField(UINT nID) const {
    return dynamic_cast<CMFCEditBrowseCtrl*>(GetDlgItem(nID));
}

CRect CTarvokZIPDlg::ClientRectOf(UINT nID) const {
    CRect rect;
    if (CWnd* item = GetDlgItem(nID)) {
        item->GetWindowRect(&rect);
        ScreenToClient(&rect);
    }
    return rect;
}

int CTarvokZIPDlg::SourceCount() const {
    // Capped at kMaxSources because the pending counts and the two flag arrays are indexed by row.
    // Loops over rows use this rather than the size of m_sources, which may be larger.
    return static_cast<int>(std::min<std::size_t>(m_pJob->m_sources.size(), ZipJob::kMaxSources));
}

// ---------------------------------------------------------------------------------------------
// Start-up

BOOL CTarvokZIPDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    SetIcon(m_hIcon, ICON_BIG);
    SetIcon(m_hIcon, ICON_SMALL);
    m_brHighlight.CreateSolidBrush(kHighlightColour);
    // Cleared before the window is first shown, since OnCtlColor reads both arrays as soon as a
    // row's field is painted.
    m_aLargeFlag.fill(0);
    m_aEmptyFlag.fill(0);

    FillForm();
    // Must run while row 1 is the only row: it moves just the headers and row 1, and BuildRows
    // places the others relative to row 1's new position.
    const int rowStep = LeaveOutHiddenHeaderRows();
    // The form shows while the rows are built and counted.
    ShowWindow(SW_SHOW);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    BuildRows(rowStep);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ComputeScrollRange();
    UpdateScrollBar();
    if (m_pJob->m_bClassic) {
        if (CButton* classic = Button(IDC_CLASSIC)) {
            classic->SetCheck(BST_CHECKED);
        }
        // Setting the check mark from code raises no click, so the handler is called by hand to
        // clear and disable the field. This happens before m_bInitialised is set, so no rows are
        // recounted; CountAllRows comes next anyway.
        OnClassic();
    }
    CountAllRows();

    m_ctrlToolTip.Activate(1);
    // Set last: filling the fields above raises the same notifications as typing, and the handlers
    // ignore them until now. Set earlier, it would have the filling of paths tick rows and start
    // counts.
    m_bInitialised = true;
    return 1;
}

// The texts of the form and the job's target and directories.
void CTarvokZIPDlg::FillForm() {
    const std::pair<UINT, UINT> texts[] = {
        {IDC_START, IDS_START},
        {IDCANCEL, IDS_CANCEL},
        {IDC_TARGET_LABEL, IDS_TARGET_FILE},
        {IDC_DATA_LABEL, IDS_DATA_DIRECTORY},
        {IDC_TARVOK_LABEL, IDS_TARVOK_DIRECTORY},
        {IDC_APPDATA_LABEL, IDS_APPDATA_DIRECTORY},
        {IDC_CLASSIC, IDS_CLASSIC_VERSION},
    };
    for (const auto& [control, string] : texts) {
        SetItemText(control, win::LoadStringW(string));
    }
    for (const RowColumn& column : RowColumns()) {
        if (column.header.kind == ControlKind::Static && column.text != 0) {
            SetItemText(column.header.id, win::LoadStringW(column.text));
        }
    }
    SetItemText(IDC_TARGET_FILE, m_pJob->m_strTargetFile);
    if (CMFCEditBrowseCtrl* target = BrowseField(IDC_TARGET_FILE)) {
        target->EnableFileBrowseButton(L"zip", L"zip files|*.zip||");
    }
    SetItemText(IDC_TARVOK_DIR, m_pJob->m_strTarvokDir);
    SetItemText(IDC_DATA_DIR, m_pJob->m_strDataDir);
    SetItemText(IDC_APPDATA_DIR, m_pJob->m_strAppDataDir);
    if (CButton* selectAll = Button(IDC_SELECT_ALL)) {
        // Starts ticked whatever the rows' own state is, and is not updated when single rows
        // change. It works as a command for the rows, not as a summary of them.
        selectAll->SetCheck(BST_CHECKED);
        selectAll->SetAccessibleName(win::LoadStringW(IDS_SELECT_ALL));
    }
    // Each field is named by its label; its browse button by what it picks.
    const std::pair<UINT, UINT> fields[] = {
        {IDC_TARGET_FILE, IDS_TARGET_FILE},
        {IDC_DATA_DIR, IDS_DATA_DIRECTORY},
        {IDC_TARVOK_DIR, IDS_TARVOK_DIRECTORY},
        {IDC_APPDATA_DIR, IDS_APPDATA_DIRECTORY},
    };
    for (const auto& [field, label] : fields) {
        if (CMFCEditBrowseCtrl* browse = BrowseField(field)) {
            browse->SetBrowseButtonName(win::LoadStringW(IDS_BROWSE) + L": " +
                                        NameOfLabel(win::LoadStringW(label)));
        }
    }
}

// A row's name: its label, numbered where rows share it ("Additional files 2"), so that every
// field of the dialog has a name of its own.
std::wstring CTarvokZIPDlg::RowName(int i) const {
    const std::vector<ZipSource>& sources = m_pJob->m_sources;
    const std::wstring& label = sources[static_cast<std::size_t>(i)].m_strLabel;
    int place = 0;
    int sharing = 0;
    // With labels "A", "B", "A", row 0 gets place 1 and row 2 gets place 2, and both see two
    // sharing, so they are named "A 1" and "A 2"; "B" keeps its bare name. The loop must run to
    // the end even after row i, as a later row can still turn out to share the label.
    for (std::size_t j = 0; j < sources.size(); ++j) {
        if (sources[j].m_strLabel == label) {
            ++sharing;
            place = j <= static_cast<std::size_t>(i) ? sharing : place;
        }
    }
    std::wstring name = NameOfLabel(label);
    return sharing > 1 ? name + L" " + std::to_wstring(place) : name;
}

// A row's controls are named by the row's name and their column ("Config: Directory"), as a
// screen reader reads a table's cells.
void CTarvokZIPDlg::NameRow(int i) {
    // Needs the row's controls to exist, so for made rows it comes after CreateRow.
    const std::wstring row = RowName(i);
    for (const RowColumn& column : RowColumns()) {
        CWnd* item = GetDlgItem(Row(column.first.id, i));
        if (item == nullptr || column.first.kind == ControlKind::Static) {
            continue; // the label names the row
        }
        item->SetAccessibleName(column.text != 0 ? row + L": " + win::LoadStringW(column.text)
                                                 : row);
    }
    if (CMFCEditBrowseCtrl* browse = BrowseField(Row(IDC_ROW_PATH, i))) {
        browse->SetBrowseButtonName(win::LoadStringW(IDS_BROWSE) + L": " + row);
    }
}

// Header rows that the job leaves out are hidden and the table moves up in their place.
// Returns the distance from one row to the next.
int CTarvokZIPDlg::LeaveOutHiddenHeaderRows() {
    int hiddenRows = 0;
    auto hide = [this](std::initializer_list<UINT> ids) {
        for (UINT id : ids) {
            if (CWnd* item = GetDlgItem(id)) {
                item->ShowWindow(SW_HIDE);
            }
        }
    };
    // The middle directory row goes only when both flags are off. With m_bShowAppData set nothing
    // is hidden, even if m_bShowTarvokDir is off; with only m_bShowTarvokDir set one row goes, and
    // with neither two go.
    if (!m_pJob->m_bShowTarvokDir && !m_pJob->m_bShowAppData) {
        hide({IDC_TARVOK_DIR, IDC_TARVOK_LABEL});
        hiddenRows = 1;
    }
    if (!m_pJob->m_bShowAppData) {
        hide({IDC_APPDATA_DIR, IDC_CLASSIC, IDC_APPDATA_LABEL});
        hiddenRows += 1;
    }
    CRect tarvokRect;
    CRect dataRect;
    // Hidden windows keep their place, so the distance can still be measured after hiding. Both
    // fields must be in the template, as their pointers are used unchecked.
    GetDlgItem(IDC_TARVOK_DIR)->GetWindowRect(&tarvokRect);
    GetDlgItem(IDC_DATA_DIR)->GetWindowRect(&dataRect);
    const int rowStep = tarvokRect.top - dataRect.top;
    if (hiddenRows > 0) {
        for (const RowColumn& column : RowColumns()) {
            for (UINT id : {column.header.id, column.first.id}) {
                if (id != 0) {
                    CRect rect = ClientRectOf(id);
                    // With two hidden rows and a step of 30 pixels, the headers and row 1 move up
                    // by 60.
                    rect.OffsetRect(0, -hiddenRows * rowStep);
                    GetDlgItem(id)->MoveWindow(rect, 1);
                }
            }
        }
    }
    return rowStep;
}

// One row per source, filled from it; row 1 is the template's own, the others are made.
void CTarvokZIPDlg::BuildRows(int rowStep) {
    // The tooltip control has to exist before the loop registers the first label with it.
    m_ctrlToolTip.Create(this, 0);
    for (int i = 0; i < SourceCount(); ++i) {
        const ZipSource& source = m_pJob->m_sources[static_cast<std::size_t>(i)];
        if (i >= 1) {
            CreateRow(i, rowStep);
        }
        SetItemText(Row(IDC_ROW_LABEL, i), source.m_strLabel + L":");
        NameRow(i);
        // The tooltip shows the real place the row stands for, with placeholders expanded, while
        // the path field keeps the text with its placeholders.
        RegisterLabelToolTip(i, m_pJob->ExpandPlaceholders(source.m_strPath) + source.m_strMask);
        SetItemText(Row(IDC_ROW_PATH, i), source.m_strPath);
        SetItemText(Row(IDC_ROW_MASK, i), source.m_strMask);
        SetItemText(Row(IDC_ROW_MAX_COUNT, i), source.m_strMaxCount);
        EnableItem(Row(IDC_ROW_MASK, i), source.m_bMaskEditable);
        EnableItem(Row(IDC_ROW_MAX_COUNT, i), source.m_bMaxEditable);
        if (CButton* check = Button(Row(IDC_ROW_CHECK, i))) {
            check->SetCheck(source.m_bSelected ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    // Measured while nothing is scrolled yet. ComputeScrollRange relies on this being the
    // unscrolled position.
    m_nContentBottom = LastRowBottom();
}

int CTarvokZIPDlg::LastRowBottom() const {
    const int last = SourceCount() - 1;
    // With one source or none (last is 0 or -1) the template's row 1 is the lowest one, so its
    // path field gives the bottom.
    return last >= 1 ? ClientRectOf(Row(IDC_ROW_MAX_COUNT, last)).bottom
                     : ClientRectOf(IDC_ROW_PATH).bottom;
}

// The first count: each row shows its result as soon as it has it, the totals once all the
// selected rows have theirs.
void CTarvokZIPDlg::CountAllRows() {
    for (int i = 0; i < SourceCount(); ++i) {
        // The first count may open a row for browsing but does not close one that is already open.
        StartCount(i, RowBrowsing::EnableIfEditable);
    }
    UpdateTotals();
}

void CTarvokZIPDlg::StartCount(int i, RowBrowsing browsing) {
    const auto row = static_cast<std::size_t>(i);
    const ZipSource& source = m_pJob->m_sources[row];
    auto request = std::make_shared<CountRequest>();
    request->generation = ++m_nCountGeneration;
    request->browsing = browsing;
    request->directory = m_pJob->ExpandPlaceholders(source.m_strPath);
    request->mask = source.m_strMask;
    request->maxCount = source.m_strMaxCount;
    if (std::shared_ptr<CountRequest>& overtaken = m_aPendingCounts[row]) {
        overtaken->stop.request_stop();
        // What the row's browsing was to follow still holds for the newer count.
        if (browsing == RowBrowsing::Keep) {
            request->browsing = overtaken->browsing;
        }
    }
    m_aPendingCounts[row] = request;
    SetItemText(Row(IDC_ROW_SIZE, i), kCounting);
    RepaintItem(Row(IDC_ROW_SIZE, i));

    std::shared_ptr<RowQueue>& queue = m_aRowQueues[row];
    if (!queue) {
        queue = std::make_shared<RowQueue>();
    }
    {
        std::lock_guard lock(queue->mutex);
        queue->waiting = request;
        if (std::exchange(queue->busy, true)) {
            return; // the row's task counts this request next
        }
    }
    const HWND window = GetSafeHwnd();
    auto task = [queue, window, row] {
        for (;;) {
            std::shared_ptr<CountRequest> next;
            {
                std::lock_guard lock(queue->mutex);
                next = std::exchange(queue->waiting, nullptr);
                if (!next) {
                    queue->busy = false;
                    return;
                }
            }
            if (next->stop.stop_requested()) {
                continue; // overtaken before it began: nothing is asked of the disk
            }
            try {
                next->result = ZipJob::CountFiles(next->directory, next->mask, next->maxCount,
                                                  next->stop.get_token());
            } catch (...) {
                next->result = {}; // a count that failed is a count of nothing, never "..."
            }
            if (!next->stop.stop_requested()) {
                PostMessageW(window, WM_COUNT_DONE, row, next->generation);
            }
        }
    };
    // The task reports its own failures; without a thread the row shows a count of nothing
    // until its next count, as a count that failed does.
    if (!m_workers.Submit(task, {})) {
        {
            std::lock_guard lock(queue->mutex);
            queue->waiting.reset();
            queue->busy = false;
        }
        request->result = {};
        PostMessageW(window, WM_COUNT_DONE, row, request->generation);
    }
}

LRESULT CTarvokZIPDlg::OnCountDone(WPARAM wParam, LPARAM lParam) {
    // Checked before wParam is used as an index into the pending counts and the sources.
    if (wParam >= static_cast<WPARAM>(SourceCount())) {
        return 0;
    }
    std::shared_ptr<CountRequest>& pending = m_aPendingCounts[wParam];
    // The slot is empty when the newer count has already been shown and this older message arrives
    // after it.
    if (!pending || pending->generation != lParam) {
        return 0; // overtaken by a newer count of the row
    }
    if (m_bPacking) {
        // The job must not change while the wait dialog packs it. The request stays in its slot,
        // so the row remains pending and RunStart can hand the same row and generation in again
        // later. Rows that are not selected can still be counting at this point, as Start does not
        // wait for them.
        m_lstHeldCounts.emplace_back(wParam, lParam);
        return 0;
    }
    // Empties the slot before UpdateTotals and StartWhenCounted look at it; otherwise this row
    // would still pass for pending and hold both back. The local pointer keeps the result alive
    // meanwhile.
    const std::shared_ptr<CountRequest> request = std::exchange(pending, nullptr);
    const auto i = static_cast<int>(wParam);
    ZipSource& source = m_pJob->m_sources[wParam];
    source.m_nFileCount = request->result.m_nFileCount;
    source.m_dSizeKB = request->result.m_dSizeKB;
    // A row whose directory is missing or empty, or that is the user's own, can be browsed.
    const bool editable =
        source.m_bCustom || !request->result.m_bDirectory || source.m_nFileCount == 0;
    if (request->browsing == RowBrowsing::FollowEditable ||
        (request->browsing == RowBrowsing::EnableIfEditable && editable)) {
        EnableRowBrowsing(i, editable);
    }
    ShowRowResult(i);
    UpdateTotals();
    StartWhenCounted();
    return 0;
}

// Row i's controls, made from the table from left to right, which is the order of Tab.
void CTarvokZIPDlg::CreateRow(int i, int rowStep) {
    for (const RowColumn& column : RowColumns()) {
        CRect rect = ClientRectOf(column.first.id);
        // Row i is placed from row 1, not from the row above: with a step of 30, row index 3 lies
        // 90 pixels below row 1. This needs the table unscrolled.
        rect.OffsetRect(0, i * rowStep);
        std::unique_ptr<CWnd> control = MakeControl(column.first.kind, Row(column.first.id, i),
                                                    column.madeStyle, rect, column.madeText);
        if (control == nullptr) {
            continue;
        }
        // The check boxes keep their own font, as the framework makes buttons.
        if (column.first.kind != ControlKind::CheckBox) {
            control->SetFont(GetFont());
        }
        // The list owns the made controls and keeps them alive for as long as the dialog uses
        // them.
        m_lstRowControls.push_back(std::move(control));
    }
}

// ---------------------------------------------------------------------------------------------
// Row display

void CTarvokZIPDlg::SetRowFlags(int i) {
    const ZipSource& source = m_pJob->m_sources[static_cast<std::size_t>(i)];
    // Reads the count and size stored in the source, so OnCountDone writes those first.
    m_aLargeFlag[static_cast<std::size_t>(i)] = IsLargeSource(source) ? 1 : 0;
    m_aEmptyFlag[static_cast<std::size_t>(i)] = IsEmptySource(source) ? 1 : 0;
}

// The one way a row shows its count: its flags (the directory field's highlight follows them at
// once), its size and its count tooltip.
void CTarvokZIPDlg::ShowRowResult(int i) {
    // Flags come before the repaints, because repainting calls OnCtlColor, which picks the colour
    // from them.
    SetRowFlags(i);
    RepaintItem(Row(IDC_ROW_PATH, i));
    SetItemText(Row(IDC_ROW_SIZE, i),
                FormatSizeKB(m_pJob->m_sources[static_cast<std::size_t>(i)].m_dSizeKB));
    RepaintItem(Row(IDC_ROW_SIZE, i));
    RegisterCountToolTip(i);
}

void CTarvokZIPDlg::RegisterLabelToolTip(int i, const std::wstring& text) {
    m_ctrlToolTip.AddTool(GetDlgItem(Row(IDC_ROW_LABEL, i)), text);
}

void CTarvokZIPDlg::RegisterCountToolTip(int i) {
    const ZipSource& source = m_pJob->m_sources[static_cast<std::size_t>(i)];
    m_ctrlToolTip.AddTool(GetDlgItem(Row(IDC_ROW_CHECK, i)),
                          win::FormatString(win::LoadStringW(IDS_NUMBER_OF_FILES) + L": %i",
                                            {static_cast<int>(source.m_nFileCount)}));
}

void CTarvokZIPDlg::EnableRowBrowsing(int i, bool enable) {
    // Field and browse button change together: a row that cannot be browsed cannot be typed into
    // either.
    EnableItem(Row(IDC_ROW_PATH, i), enable);
    if (CMFCEditBrowseCtrl* field = BrowseField(Row(IDC_ROW_PATH, i))) {
        if (enable) {
            field->EnableFolderBrowseButton(L"", BIF_RETURNONLYFSDIRS);
        } else {
            field->EnableBrowseButton(0);
        }
    }
}

bool CTarvokZIPDlg::IsAnySelectedCountPending() const {
    for (int i = 0; i < SourceCount(); ++i) {
        const auto row = static_cast<std::size_t>(i);
        // Only selected rows hold back the totals and a waiting start; a slow count of an
        // unselected row delays neither.
        if (m_aPendingCounts[row] && m_pJob->m_sources[row].m_bSelected) {
            return true;
        }
    }
    return false;
}

void CTarvokZIPDlg::UpdateTotals() {
    if (IsAnySelectedCountPending()) {
        // The previous totals stay on display until the last selected count is in.
        return; // a partial sum is not shown as if it were the total
    }
    const ZipJob::Totals totals = m_pJob->SelectedTotals();
    SetItemText(IDC_TOTALS, win::FormatString(win::LoadStringW(IDS_TOTALS),
                                              {static_cast<int>(totals.m_nFileCount),
                                               FormatSizeKB(totals.m_dSizeKB)}));
}

HBRUSH CTarvokZIPDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH brush = CDialogEx::OnCtlColor(pDC, pWnd, nCtlColor);
    // Identifier 0 for a missing window lies below the row blocks, so such a call falls through to
    // the default brush.
    UINT id = pWnd != nullptr ? pWnd->GetDlgCtrlID() : 0;
    // The size field is highlighted for a large source, the path field for an empty one. The upper
    // bound keeps the index within the flag arrays, whose length is kMaxSources.
    if (id >= IDC_ROW_SIZE && id < IDC_ROW_SIZE + ZipJob::kMaxSources &&
        m_aLargeFlag[id - IDC_ROW_SIZE] == 1) {
        return m_brHighlight;
    }
    if (id >= IDC_ROW_PATH && id < IDC_ROW_PATH + ZipJob::kMaxSources &&
        m_aEmptyFlag[id - IDC_ROW_PATH] == 1) {
        return m_brHighlight;
    }
    return brush;
}

BOOL CTarvokZIPDlg::PreTranslateMessage(MSG* pMsg) {
    // The tooltip control sees each message first, since it learns of the mouse only through the
    // messages relayed to it.
    m_ctrlToolTip.RelayEvent(pMsg);
    // The wheel's movement sits in the upper 16 bits of the low 32, so the sign of the whole
    // number is the sign of the movement: negative means towards the user, which scrolls down.
    if (auto delta = static_cast<std::int32_t>(pMsg->wParam);
        pMsg->message == WM_MOUSEWHEEL && delta != 0) {
        // A notch moves by a twentieth of the range, whatever the wheel's delta.
        if (std::optional<int> d = ScrollStep(delta < 0, ScrollLimit() / 20)) {
            ScrollContentBy(*d);
        }
    }
    if (pMsg->message == WM_KEYUP && pMsg->wParam == VK_F8) {
        UnlockAllRows();
    }
    return CDialogEx::PreTranslateMessage(pMsg);
}

void CTarvokZIPDlg::UnlockAllRows() {
    for (int i = 0; i < SourceCount(); ++i) {
        ZipSource& source = m_pJob->m_sources[static_cast<std::size_t>(i)];
        // Marking the row as the user's own makes the change last: OnCountDone then finds it
        // editable after every later count, so FollowEditable does not close it again. The maximum
        // count field stays as it was.
        source.m_bCustom = true;
        source.m_bMaskEditable = true;
        EnableRowBrowsing(i, true);
        EnableItem(Row(IDC_ROW_MASK, i), true);
    }
}

void CTarvokZIPDlg::OnPaint() {
    if (IsIconic()) {
        // The icon stands for the minimised window; the window system draws it from SetIcon.
        return;
    }
    CDialogEx::OnPaint();
}

HCURSOR CTarvokZIPDlg::OnQueryDragIcon() {
    return m_hIcon;
}

// ---------------------------------------------------------------------------------------------
// Editing

void CTarvokZIPDlg::OnRowCheck(UINT nID) {
    int i = static_cast<int>(nID - IDC_ROW_CHECK);
    if (i < SourceCount()) {
        // A missing check box counts as not ticked.
        m_pJob->m_sources[static_cast<std::size_t>(i)].m_bSelected =
            Button(nID) != nullptr && Button(nID)->GetCheck() != BST_UNCHECKED;
    }
    UpdateTotals();
    // Unticking the last selected row that was still counting can be what a waiting start needs,
    // so it is asked here too.
    StartWhenCounted();
}

void CTarvokZIPDlg::OnKillFocusTarget() {
    m_pJob->m_strTargetFile = GetItemText(IDC_TARGET_FILE);
}

void CTarvokZIPDlg::OnClassic() {
    // Read before the field is cleared below, as clearing it would lose the text.
    std::wstring appData = GetItemText(IDC_APPDATA_DIR);
    bool ticked = Button(IDC_CLASSIC) != nullptr && Button(IDC_CLASSIC)->GetCheck() != 0;
    m_pJob->m_bClassic = ticked;
    CMFCEditBrowseCtrl* field = BrowseField(IDC_APPDATA_DIR);
    if (ticked) {
        SetItemText(IDC_APPDATA_DIR, L"");
        if (field != nullptr) {
            field->EnableBrowseButton(0);
        }
    } else {
        SetItemText(IDC_APPDATA_DIR, m_pJob->m_strAppDataDir);
        if (field != nullptr) {
            field->EnableFolderBrowseButton(L"", BIF_RETURNONLYFSDIRS);
        }
    }
    EnableItem(IDC_APPDATA_DIR, !ticked);
    if (ticked) {
        // Clearing the field raises its change notification, and OnChangeAppDataDir then stores
        // the empty text in the job. Writing the saved text back last undoes that, so unticking
        // can show the old directory again.
        m_pJob->m_strAppDataDir = appData;
    }
}

void CTarvokZIPDlg::OnUpdateRowPath(UINT nID) {
    if (!m_bInitialised) {
        return;
    }
    int i = static_cast<int>(nID - IDC_ROW_PATH);
    if (i >= SourceCount()) {
        return;
    }
    ZipSource& source = m_pJob->m_sources[static_cast<std::size_t>(i)];
    // Stored before StartCount, which takes its path from the source.
    source.m_strPath = GetItemText(nID);
    // Runs at each keystroke; each new count overtakes the one before, so only the last text's
    // result is shown. Keep leaves the field enabled while the user is typing in it.
    StartCount(i, RowBrowsing::Keep);
    if (CButton* check = Button(Row(IDC_ROW_CHECK, i))) {
        check->SetCheck(BST_CHECKED);
    }
    // Editing a path selects the row. Setting the check mark from code does not call OnRowCheck,
    // so the job is updated here as well.
    source.m_bSelected = true;
    RegisterLabelToolTip(i, m_pJob->ExpandPlaceholders(source.m_strPath));
    UpdateTotals();
}

void CTarvokZIPDlg::OnKillFocusRowField(UINT nID) {
    if (!m_bInitialised) {
        return;
    }
    bool mask = nID < IDC_ROW_MAX_COUNT - 1;
    int i = static_cast<int>(nID - (mask ? IDC_ROW_MASK : IDC_ROW_MAX_COUNT));
    if (i >= SourceCount()) {
        return;
    }
    ZipSource& source = m_pJob->m_sources[static_cast<std::size_t>(i)];
    (mask ? source.m_strMask : source.m_strMaxCount) = GetItemText(nID);
    StartCount(i, RowBrowsing::Keep);
    UpdateTotals();
}

void CTarvokZIPDlg::OnChangeDirectory(UINT nID, std::wstring& field,
                                      std::wstring_view placeholder) {
    RepaintItem(nID);
    // The reference leads straight into the job, and the text is stored even while the dialog is
    // being filled. Only the recount waits for m_bInitialised. The new value must be in place
    // before RecountRows expands any path.
    field = GetItemText(nID);
    RecountRows(std::wstring(placeholder));
}

void CTarvokZIPDlg::OnChangeDataDir() {
    OnChangeDirectory(IDC_DATA_DIR, m_pJob->m_strDataDir, kDataPlaceholder);
}

void CTarvokZIPDlg::OnChangeTarvokDir() {
    OnChangeDirectory(IDC_TARVOK_DIR, m_pJob->m_strTarvokDir, kTarvokPlaceholder);
}

void CTarvokZIPDlg::OnChangeAppDataDir() {
    OnChangeDirectory(IDC_APPDATA_DIR, m_pJob->m_strAppDataDir, kAppDataPlaceholder);
}

void CTarvokZIPDlg::RecountRows(std::wstring placeholder) {
    if (!m_bInitialised) {
        return;
    }
    for (int i = 0; i < SourceCount(); ++i) {
        const ZipSource& source = m_pJob->m_sources[static_cast<std::size_t>(i)];
        // Only rows whose path starts with the changed directory's placeholder can have new
        // contents, so the others keep their counts.
        if (BeginsWithPlaceholder(source.m_strPath, placeholder)) {
            // A new directory can turn a missing or empty row into a filled one or the reverse, so
            // browsing may be switched either way.
            StartCount(i, RowBrowsing::FollowEditable);
        }
        RegisterLabelToolTip(i, m_pJob->ExpandPlaceholders(source.m_strPath) + source.m_strMask);
    }
    UpdateTotals();
}

void CTarvokZIPDlg::OnSelectAll() {
    bool ticked = Button(IDC_SELECT_ALL) != nullptr && Button(IDC_SELECT_ALL)->GetCheck() != 0;
    for (std::size_t j = 0; j < m_pJob->m_sources.size(); ++j) {
        ZipSource& source = m_pJob->m_sources[j];
        // A row without a path is not selected by this, even when the box is ticked.
        source.m_bSelected = ticked && !source.m_strPath.empty();
        if (CButton* check = Button(Row(IDC_ROW_CHECK, static_cast<int>(j)))) {
            check->SetCheck(source.m_bSelected ? BST_CHECKED : BST_UNCHECKED);
        }
    }
    UpdateTotals();
    StartWhenCounted();
}

// ---------------------------------------------------------------------------------------------
// Start

// Start packs the job as it stands once the selected rows are counted; until then it waits, with
// the wait cursor, and the window goes on answering.
void CTarvokZIPDlg::OnStart() {
    // Enter in the target field starts before the field loses the focus: take its text first.
    m_pJob->m_strTargetFile = GetItemText(IDC_TARGET_FILE);
    // A second press while one start is waiting only refreshes the target's name.
    if (m_bStartWaiting) {
        return;
    }
    m_bStartWaiting = true;
    SetWaitCursor(true);
    StartWhenCounted();
}

void CTarvokZIPDlg::StartWhenCounted() {
    if (!m_bStartWaiting || IsAnySelectedCountPending()) {
        return;
    }
    // Cleared before RunStart, whose message boxes and wait dialog keep handling messages: a count
    // arriving then would call this again and start a second run.
    m_bStartWaiting = false;
    SetWaitCursor(false);
    RunStart();
}

void CTarvokZIPDlg::RunStart() {
    const std::wstring& target = m_pJob->m_strTargetFile;
    // A target that does not exist yet needs no question and goes straight to packing. A refusal
    // in either step below leaves before anything has changed, and Start can be pressed again.
    if (win::PathFileExistsW(target.c_str())) {
        if (AfxMessageBox(win::FormatString(win::LoadStringW(IDS_ASK_OVERWRITE), {target}),
                          MB_OKCANCEL) != IDOK) {
            return;
        }
        // The old archive stays until the new one is whole and takes its name; asked now
        // whether it can be replaced at all, so that no run is made in vain.
        if (!ArchiveWriter::ReplaceableTarget(target)) {
            AfxMessageBox(win::FormatString(win::LoadStringW(IDS_NOT_OVERWRITTEN), {target}),
                          MB_OK);
            return;
        }
    }
    if (!m_pTaskbarList) {
        // Made at the first run and kept for later ones.
        m_pTaskbarList = CreateTaskbarList();
    }
    m_pTaskbarList->SetProgressState(GetSafeHwnd(), TBPF_INDETERMINATE);
    PackingRun::Result result = PackingRun::Result::Cancelled;
    {
        CTarvokZIPWaitDlg dialog(this);
        dialog.m_pJob = m_pJob;
        // Set only around the modal loop, during which OnCountDone puts results aside instead of
        // writing them into the job.
        m_bPacking = true;
        dialog.DoModal();
        result = dialog.GetResult();
        m_bPacking = false;
    }
    // Comes after m_bPacking is off, or OnCountDone would put the results aside again. The list is
    // emptied by the exchange before the first result is handled, and each one still passes the
    // generation test.
    for (const auto& [row, generation] : std::exchange(m_lstHeldCounts, {})) {
        OnCountDone(row, generation);
    }
    m_pTaskbarList->SetProgressState(GetSafeHwnd(), TBPF_NOPROGRESS);
    SetForegroundWindow();
    switch (result) {
    case PackingRun::Result::Finished:
    case PackingRun::Result::FinishedWithoutReport:
        // After a finished run there is nothing left to cancel, so the button reads as closing.
        // The other results leave its text alone.
        SetItemText(IDCANCEL, win::LoadStringW(IDS_CLOSE));
        AfxMessageBox(win::LoadStringW(result == PackingRun::Result::Finished
                                           ? IDS_FINISHED
                                           : IDS_FINISHED_NO_REPORT),
                      MB_OK);
        break;
    case PackingRun::Result::NotWritten:
        AfxMessageBox(win::FormatString(win::LoadStringW(IDS_NOT_WRITTEN), {target}), MB_OK);
        break;
    case PackingRun::Result::Cancelled:
        AfxMessageBox(win::LoadStringW(IDS_CANCELLED), MB_OK);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int CTarvokZIPDlg::ScrollLimit() const {
    // The furthest scroll position. A scroll bar with range 0 to 999 and a page of 600 can reach
    // 999 - 599 = 400. The outer maximum turns the -1 of a form that fits into 0.
    return std::max(m_nScrollMax - std::max(m_nScrollPage - 1, 0), 0);
}

void CTarvokZIPDlg::ComputeScrollRange() {
    CRect window;
    GetWindowRect(&window);
    ScreenToClient(&window);
    const int windowBottom = window.bottom;
    const int needed = m_nContentBottom + kScrollMargin;
    m_nScrollPage = 0;
    if (needed > windowBottom) {
        double ratio = static_cast<double>(windowBottom) / needed;
        // Works out to the window's height, short of rounding. With 1000 pixels needed and 600
        // shown, the ratio is 0.6 and the page is 400 * 0.6 / 0.4 = 600. The test above keeps the
        // ratio below 1, so the divisor is not zero.
        m_nScrollPage = static_cast<int>((needed - windowBottom) * ratio / (1 - ratio));
    }
    // In the example 600 + 400 - 1 = 999, which makes ScrollLimit() 400, exactly the hidden part.
    // As the page is part of this sum, a page rounded down by one gives the same limit. When the
    // form fits, the result is -1.
    m_nScrollMax = m_nScrollPage + std::max(needed - windowBottom, 0) - 1;
}

void CTarvokZIPDlg::ScrollContentBy(int d) {
    // A positive d goes down the table, so the contents move up by d. The position, the bar and
    // the child windows must change together, because later steps are worked out from
    // m_nScrollPos.
    m_nScrollPos += d;
    SetScrollPos(SB_VERT, m_nScrollPos, 1);
    ScrollWindowEx(0, -d, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

// Returns a signed distance cut off at the ends, or nothing when already there. With a limit of
// 400 and a step of 20, going down from 390 gives 10 and going up from 8 gives -8.
std::optional<int> CTarvokZIPDlg::ScrollStep(bool down, int step) const {
    const int limit = ScrollLimit();
    if (down) {
        return m_nScrollPos < limit ? std::optional<int>(std::min(step, limit - m_nScrollPos))
                                    : std::nullopt;
    }
    return m_nScrollPos > 0 ? std::optional<int>(-std::min(step, m_nScrollPos)) : std::nullopt;
}

void CTarvokZIPDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    const int limit = ScrollLimit();
    std::optional<int> d;
    switch (nSBCode) {
    case SB_LINEUP:
    case SB_LINEDOWN:
        // A line is a hundredth of the way and a page a tenth, so the steps grow with the table.
        d = ScrollStep(nSBCode == SB_LINEDOWN, limit / 100);
        break;
    case SB_PAGEUP:
    case SB_PAGEDOWN:
        d = ScrollStep(nSBCode == SB_PAGEDOWN, limit / 10);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb reports a target position rather than a step, so the distance is taken from
        // the current position and may be negative.
        d = static_cast<int>(nPos) - m_nScrollPos;
        break;
    default:
        return;
    }
    if (d) {
        ScrollContentBy(*d);
        CDialogEx::OnVScroll(nSBCode, nPos, pScrollBar);
    }
}

// However small the window is made, the form with Start and Cancel and the first row stay
// whole, its path fields as narrow as they may become; the other rows scroll.
void CTarvokZIPDlg::OnGetMinMaxInfo(MINMAXINFO* pInfo) {
    CRect margin = MapDialogRect({0, 0, kMinSizeMarginDU, kMinSizeMarginDU});
    CRect cancel = ClientRectOf(IDCANCEL);
    CRect firstRow = ClientRectOf(IDC_ROW_PATH);
    CRect check = ClientRectOf(IDC_ROW_CHECK);
    const int narrowable = MapDialogRect({0, 0, kMaxNarrowingDU, 0}).Width() -
                           MapDialogRect({0, 0, m_nNarrowedDU, 0}).Width();
    pInfo->ptMinTrackSize.x = std::max(cancel.right, check.right) - narrowable + 2 * margin.Width();
    pInfo->ptMinTrackSize.y = firstRow.bottom + margin.Height();
}

// A window narrower than the template (a small screen at a large scale, where the window is
// as wide as the screen) keeps every column on it: the form's path fields, the rows'
// directories and their header become narrower by what the window lacks, and what stands
// right of them (Start, Cancel, the totals, the rows' other columns and check boxes) moves
// left by as much. A wider window gives it back, up to the template's layout.
void CTarvokZIPDlg::FitColumnsToWidth(int cx) {
    const DialogTemplate* dialog = FindDialogTemplate(IDD_TARVOKZIP_DIALOG);
    const int unit100 = MapDialogRect({0, 0, 100, 0}).Width();
    if (dialog == nullptr || unit100 <= 0) {
        return;
    }
    const int lacking = MapDialogRect({0, 0, dialog->cx, 0}).Width() - cx;
    const int narrowed =
        std::clamp(lacking > 0 ? (lacking * 100 + unit100 - 1) / unit100 : 0, 0, kMaxNarrowingDU);
    const int dx = MapDialogRect({0, 0, narrowed, 0}).Width() -
                   MapDialogRect({0, 0, m_nNarrowedDU, 0}).Width();
    m_nNarrowedDU = narrowed;
    if (dx == 0) {
        return;
    }
    int pathLeft = 0;
    for (const RowColumn& column : RowColumns()) {
        if (column.first.id == IDC_ROW_PATH) {
            pathLeft = column.first.x;
        }
    }
    // Each template item, and for a row 1 item the same column of every made row.
    auto fit = [this, dx](UINT nID, bool narrows) {
        CWnd* item = GetDlgItem(nID);
        if (item == nullptr) {
            return;
        }
        CRect rect = ClientRectOf(nID);
        if (narrows) {
            rect.right = std::max(rect.left + 1, rect.right - dx);
        } else {
            rect.OffsetRect(-dx, 0);
        }
        item->MoveWindow(rect, 1);
    };
    for (const DialogItem& item : dialog->items) {
        if (item.x < pathLeft - kPathColumnSlackDU) {
            continue;
        }
        const bool narrows = item.x <= pathLeft + kPathColumnSlackDU;
        const bool firstRow =
            std::any_of(RowColumns().begin(), RowColumns().end(),
                        [&](const RowColumn& c) { return c.first.id == item.id; });
        for (int i = 0; i < (firstRow ? SourceCount() : 1); ++i) {
            if (i == 0 || GetDlgItem(Row(item.id, i)) != nullptr) {
                fit(Row(item.id, i), narrows);
            }
        }
    }
}

void CTarvokZIPDlg::OnSize(UINT nType, int cx, int cy) {
    CDialogEx::OnSize(nType, cx, cy);
    FitColumnsToWidth(cx);
    ComputeScrollRange();
    const int limit = ScrollLimit();
    if (m_nScrollPos >= limit) {
        ScrollWindowEx(0, m_nScrollPos - limit, nullptr, nullptr, nullptr, nullptr,
                       SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        m_nScrollPos = limit;
    }
    UpdateScrollBar();
}

// At another scale the rows are placed again from the top: the content is scrolled back, the
// layer scales it with the window, and its range is measured anew.
void CTarvokZIPDlg::OnDpiChanged(UINT nDpi, const CRect* pSuggested) {
    // LastRowBottom measures where the row is now, so the bottom comes out right only at scroll
    // position 0.
    if (m_nScrollPos != 0) {
        ScrollContentBy(-m_nScrollPos);
    }
    CDialogEx::OnDpiChanged(nDpi, pSuggested);
    m_nContentBottom = LastRowBottom();
    ComputeScrollRange();
    UpdateScrollBar();
}

void CTarvokZIPDlg::UpdateScrollBar() {
    SCROLLINFO info;
    // SIF_DISABLENOSCROLL greys the bar out when there is nothing to scroll instead of removing
    // it, so the client area keeps its width.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = m_nScrollMax;
    info.nPage = static_cast<UINT>(m_nScrollPage);
    info.nPos = m_nScrollPos;
    SetScrollInfo(SB_VERT, &info, 1);
}
