/*
 * Runs the main dialog against a small installation on two test drives and checks what it shows
 * and what it writes back to its job. A test usually calls Open(), drives controls with simulated
 * keys, clicks, focus changes or queued folder choices, then reads the controls and the job's
 * sources. Counting runs on workers, so a test calls WaitForCounts() before it reads a new count,
 * and holds the workers when it needs the state in between. Tests that watch creation or
 * destruction build their own dialog instead of using Open(). Layout expectations come from the
 * dialog's own unit conversion, so they follow the screen's scale.
 */
#include "DialogInput.h"
#include "MainDialogFixture.h"
#include "Resource.h"
#include "TestPrefix.h"
#include "platform/afx/TestHooks.h"
#include "platform/afx/UserApi.h"
#include "platform/win/WorkerPool.h"
#include "ui/TarvokZIPDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

using namespace afx;
namespace fs = std::filesystem;

namespace {

// A row number serves twice: as the index into the job's sources and as the offset added to the
// first id of a column, such as IDC_ROW_MASK + kConfig. Both orders must therefore stay the same.
constexpr int kConfig = test::kConfigRow;
constexpr int kDatabase = test::kDatabaseRow;
constexpr int kQuibra = test::kQuibraRow;
constexpr int kLog = test::kLogRow;
constexpr int kIniTarvok = test::kIniTarvokRow;
constexpr int kFirstCustom = test::kFirstCustomRow;

// An installation: C: with the suite's ini files, D: with its data.
class MainDialogTest : public test::MainDialogFixture {
protected:
    void SetUp() override {
        MainDialogFixture::SetUp();
        // The totals below rest on this tree: two files under Config, one under Database and two
        // ini files make 5. c.txt must not be counted, and Quibra3 exists but is empty, while log
        // is missing altogether.
        m_prefix.InstallSuite({"Tarvok.ini", "b.ini", "c.txt"},
                              {"Config/a.ini", "Config/sub/b.cfg", "Quibra3/", "Database/big.db"});
        // 60 << 20 is 62,914,560 bytes, shown as "60.00 MB", which makes Database the one large
        // row. Growing the file by resizing spares writing its content.
        fs::resize_file(D() / "Daten" / "Database" / "big.db", 60ull << 20);
    }

    // The place of a control in the dialog's client coordinates. It is where the control stands
    // now, so scrolling changes it; tests that compare places must know the scroll position.
    CRect Place(UINT id) const {
        CRect rect;
        Item(id)->GetWindowRect(&rect);
        m_dialog->ScreenToClient(&rect);
        return rect;
    }
    int Top(UINT id) const { return Place(id).top; }
    int Bottom(UINT id) const { return Place(id).bottom; }
    std::wstring Tip(UINT id) const { return m_dialog->GetToolTips().GetText(Item(id)); }
};

} // namespace

TEST_F(MainDialogTest, RowsShowTheJobCountedWithHighlights) {
    Open();
    // With 27 sources the last row is 26, the number used for the final case of the table below.
    ASSERT_EQ(m_job->m_sources.size(), 27u);
    EXPECT_EQ(Text(IDC_TARGET_LABEL), L"Target File:");
    EXPECT_EQ(Text(IDC_DATA_DIR), L"D:\\Daten\\");
    EXPECT_EQ(Text(IDC_TARVOK_DIR), L"C:\\Program Files\\Tarvok\\");
    struct Row {
        int i;
        std::wstring label;
        std::wstring size;
        bool large;
        bool empty;
        bool pathEnabled;
    };
    // A row without files is highlighted as empty and its directory can be changed, whether the
    // folder is empty (Quibra3), missing (log) or not chosen yet (the additional rows). A fixed
    // row that has files keeps its directory locked.
    for (const Row& r : std::vector<Row>{
             {kConfig, L"Config:", L"0.03 kB", false, false, false},
             {kDatabase, L"Database:", L"60.00 MB", true, false, false},
             {kQuibra, L"Quibra3:", L"0.00 kB", false, true, true},
             {kLog, L"log:", L"0.00 kB", false, true, true},
             {kIniTarvok, L"Ini files (TARVOK):", L"0.01 kB", false, false, false},
             {kFirstCustom, L"Additional files:", L"0.00 kB", false, true, true},
             {26, L"Additional files:", L"0.00 kB", false, true, true},
         }) {
        // Names the row in a failure message, since the same checks run for several rows.
        SCOPED_TRACE(r.i);
        auto i = static_cast<UINT>(r.i);
        EXPECT_EQ(Text(IDC_ROW_LABEL + i), r.label);
        EXPECT_EQ(Text(IDC_ROW_SIZE + i), r.size);
        EXPECT_EQ(m_dialog->IsRowLarge(r.i), r.large);
        EXPECT_EQ(m_dialog->IsRowEmpty(r.i), r.empty);
        EXPECT_EQ(Enabled(IDC_ROW_PATH + i), r.pathEnabled);
        EXPECT_EQ(Browsable(IDC_ROW_PATH + i), r.pathEnabled);
        EXPECT_FALSE(Enabled(IDC_ROW_SIZE + i));
        // Mask and limit depend on the kind of row, not on its count: an additional row has them
        // open, a fixed row has them locked even when it is empty.
        bool custom = r.i >= kFirstCustom;
        EXPECT_EQ(Enabled(IDC_ROW_MASK + i), custom);
        EXPECT_EQ(Enabled(IDC_ROW_MAX_COUNT + i), custom);
    }
    // The tip gives the resolved directory followed by the mask. Without a directory, as on the
    // first additional row below, the mask stands alone.
    EXPECT_EQ(Tip(IDC_ROW_LABEL + kConfig), L"D:\\Daten\\Config\\*.*");
    EXPECT_EQ(Tip(IDC_ROW_CHECK + kConfig), L"Number of files:: 2");
    EXPECT_EQ(Tip(IDC_ROW_LABEL + kFirstCustom), L"*.*");
    EXPECT_EQ(Text(IDC_TOTALS), L"5 files with a total of 60.00 MB will be packed.");
    EXPECT_TRUE(Item(IDC_ROW_LABEL + 26)->IsWindowVisible());
    // The table's rows are spaced like the header's directory rows; the test of the hidden header
    // rows uses that header step as its unit.
    EXPECT_EQ(Top(IDC_ROW_LABEL + 1) - Top(IDC_ROW_LABEL), Top(IDC_TARVOK_DIR) - Top(IDC_DATA_DIR));
    EXPECT_FALSE(Item(IDC_CLASSIC)->IsWindowVisible());
}

TEST_F(MainDialogTest, GermanTexts) {
    // Set before Open(), because the texts are checked as they stand once the dialog has opened.
    m_prefix.Env().Set("LANG", "de_DE.UTF-8");
    Open();
    EXPECT_EQ(Text(IDC_TARGET_LABEL), L"Ziel-Datei:");
    EXPECT_EQ(Text(IDC_HEADER_SIZE), L"Größe");
    EXPECT_EQ(Text(IDCANCEL), L"Abbrechen");
    EXPECT_EQ(Text(IDC_ROW_LABEL + kFirstCustom), L"Zusatzdaten:");
    EXPECT_EQ(Tip(IDC_ROW_CHECK + kConfig), L"Anzahl Dateien: 2");
    // Only the words change with the language: the size keeps its decimal point.
    EXPECT_EQ(Text(IDC_TOTALS), L"Es werden 5 Dateien mit insgesamt 60.00 MB gepackt.");
}

TEST_F(MainDialogTest, SelectingRowsChangesTheTotalsWithoutRecounting) {
    Open();
    // A file the dialog has not seen. Had the click below started a count, Config would have 3
    // files and the totals would differ.
    test::TestPrefix::WriteFile(D() / "Daten" / "Config" / "new.ini", "more");
    test::Click(Item(IDC_ROW_CHECK + kDatabase));
    EXPECT_FALSE(Source(kDatabase).m_bSelected);
    // 5 files less the one of Database, and 0.03 kB of Config plus 0.01 kB of the ini files.
    EXPECT_EQ(Text(IDC_TOTALS), L"4 files with a total of 0.04 kB will be packed.");
    EXPECT_EQ(Source(kConfig).m_nFileCount, 2u);

    // The first click clears the rows still ticked; the second ticks them again, Database
    // included, although it had been unticked on its own.
    test::Click(Item(IDC_SELECT_ALL));
    EXPECT_FALSE(Source(kConfig).m_bSelected);
    EXPECT_EQ(Text(IDC_TOTALS), L"0 files with a total of 0.00 kB will be packed.");
    test::Click(Item(IDC_SELECT_ALL));
    EXPECT_TRUE(Source(kDatabase).m_bSelected);
    EXPECT_FALSE(Source(kFirstCustom).m_bSelected); // no directory chosen
    EXPECT_EQ(dynamic_cast<CButton*>(Item(IDC_ROW_CHECK + kFirstCustom))->GetCheck(),
              BST_UNCHECKED);
}

TEST_F(MainDialogTest, MaskAndLimitCountOnLeavingTheField) {
    Open();
    test::TestPrefix::MakeTree(D() / "Extra", {"a.txt", "b.txt", "c.txt", "d.log"});
    Source(kFirstCustom).m_strPath = L"D:\\Extra\\";
    UINT mask = IDC_ROW_MASK + kFirstCustom;
    UINT limit = IDC_ROW_MAX_COUNT + kFirstCustom;
    test::Focus(Item(mask));
    // Ctrl+A selects the old mask, so that the typed text replaces it instead of being added to
    // it.
    test::KeyPress(Item(mask), 'A', test::kControl);
    test::Type(Item(mask), L"*.txt");
    // Moving the focus to another field is what takes the mask over and starts the count. The
    // messages are pumped before waiting, so that the count has been asked for by then.
    test::Focus(Item(limit));
    test::Pump();
    WaitForCounts();
    EXPECT_EQ(Source(kFirstCustom).m_strMask, L"*.txt");
    // Three of the four files match "*.txt"; d.log does not. The limit of 2 set below then cuts
    // the same three down to 2.
    EXPECT_EQ(Source(kFirstCustom).m_nFileCount, 3u);
    test::Type(Item(limit), L"2");
    test::Focus(Item(mask));
    test::Pump();
    WaitForCounts();
    EXPECT_EQ(Source(kFirstCustom).m_strMaxCount, L"2");
    EXPECT_EQ(Source(kFirstCustom).m_nFileCount, 2u);
    // Counting files does not tick the row; choosing its directory does, as the next test shows.
    EXPECT_FALSE(Source(kFirstCustom).m_bSelected);
    EXPECT_EQ(Tip(IDC_ROW_CHECK + kFirstCustom), L"Number of files:: 2");
    EXPECT_FALSE(m_dialog->IsRowEmpty(kFirstCustom));
}

TEST_F(MainDialogTest, ChoosingADirectoryTicksAndCountsTheRow) {
    Open();
    test::TestPrefix::MakeTree(D() / "Extra", {"a.txt", "b.txt"});
    auto* field = dynamic_cast<CMFCEditBrowseCtrl*>(Item(IDC_ROW_PATH + kFirstCustom));
    // The answer has to be queued before OnBrowse(), which asks for the folder at once.
    hooks::QueuePickerAnswer(std::wstring(L"D:\\Extra"));
    field->OnBrowse();
    WaitForCounts();
    EXPECT_EQ(Source(kFirstCustom).m_strPath, L"D:\\Extra");
    EXPECT_TRUE(Source(kFirstCustom).m_bSelected);
    EXPECT_EQ(Text(IDC_ROW_SIZE + kFirstCustom), L"0.01 kB");
    EXPECT_EQ(Tip(IDC_ROW_LABEL + kFirstCustom), L"D:\\Extra"); // without the mask
    // An additional row stays open to browsing after it has files, unlike a fixed row.
    EXPECT_TRUE(Enabled(IDC_ROW_PATH + kFirstCustom));
    // The 5 files of the installation and the 2 of the new row; their few bytes do not show in the
    // total.
    EXPECT_EQ(Text(IDC_TOTALS), L"7 files with a total of 60.00 MB will be packed.");
}

TEST_F(MainDialogTest, ChangingTheDataDirectoryRecountsItsRowsOnly) {
    Open();
    test::TestPrefix::MakeTree(D() / "Other", {"Config/x.ini", "Database/y.db", "log/z.log"});
    // A third ini file outside the data directory: it would raise that row's count from 2 to 3 if
    // the row were counted again.
    test::TestPrefix::WriteFile(C() / "Program Files" / "Tarvok" / "new.ini");
    // Leading blanks and lower case must not keep a path from being recognised as lying under the
    // data directory.
    Source(kLog).m_strPath = L"  %daten%\\log\\"; // still one of its rows
    hooks::QueuePickerAnswer(std::wstring(L"D:\\Other"));
    dynamic_cast<CMFCEditBrowseCtrl*>(Item(IDC_DATA_DIR))->OnBrowse();
    WaitForCounts();
    EXPECT_EQ(m_job->m_strDataDir, L"D:\\Other");
    EXPECT_EQ(Source(kConfig).m_nFileCount, 1u);
    EXPECT_EQ(Source(kDatabase).m_nFileCount, 1u);
    // The small y.db has taken the place of the 60 MB file, so the highlight must go as well.
    EXPECT_FALSE(m_dialog->IsRowLarge(kDatabase));
    EXPECT_EQ(Source(kLog).m_nFileCount, 1u);
    EXPECT_FALSE(Enabled(IDC_ROW_PATH + kLog)); // now holds files: no browsing
    EXPECT_FALSE(Browsable(IDC_ROW_PATH + kLog));
    EXPECT_TRUE(Enabled(IDC_ROW_PATH + kQuibra));   // now missing
    EXPECT_EQ(Source(kIniTarvok).m_nFileCount, 2u); // not a %DATEN% row: not recounted
    EXPECT_EQ(Tip(IDC_ROW_LABEL + kConfig), L"D:\\Other\\Config\\*.*");
}

TEST_F(MainDialogTest, F8UnlocksDirectoriesAndMasks) {
    Open();
    test::KeyDown(Item(IDC_START), VK_F8);
    EXPECT_FALSE(Enabled(IDC_ROW_PATH + kConfig)); // only the key-up unlocks
    // The unlocking may come through the message queue, hence the wait before the rows are checked
    // one by one.
    test::KeyUp(Item(IDC_START), VK_F8);
    EXPECT_TRUE(test::WaitFor([this] { return Enabled(IDC_ROW_PATH + kConfig); }));
    for (int i : {kConfig, kDatabase, kIniTarvok}) {
        auto row = static_cast<UINT>(i);
        EXPECT_TRUE(Enabled(IDC_ROW_PATH + row));
        EXPECT_TRUE(Browsable(IDC_ROW_PATH + row));
        EXPECT_TRUE(Enabled(IDC_ROW_MASK + row));
        // F8 opens directory and mask but leaves the limit locked, and the job's flags below
        // record the same split.
        EXPECT_FALSE(Enabled(IDC_ROW_MAX_COUNT + row));
        EXPECT_TRUE(Source(i).m_bCustom);
        EXPECT_FALSE(Source(i).m_bMaxEditable);
    }
}

TEST_F(MainDialogTest, TargetFieldIsTakenOnLeavingIt) {
    Open();
    CWnd* target = Item(IDC_TARGET_FILE);
    test::Focus(target);
    test::KeyPress(target, 'A', test::kControl); // all of it
    test::Type(target, L"D:\\out.zip");
    // Typing alone must leave the job untouched; the text is taken when the field loses the focus.
    EXPECT_NE(m_job->m_strTargetFile, L"D:\\out.zip");
    test::Focus(Item(IDC_ROW_MASK + kFirstCustom));
    test::Pump();
    EXPECT_EQ(m_job->m_strTargetFile, L"D:\\out.zip");
}

TEST_F(MainDialogTest, ScrollingMovesTheRowsWithinTheRange) {
    Open();
    int rowTop = Top(IDC_ROW_LABEL);
    int limit = m_dialog->ScrollLimit();
    CRect window;
    m_dialog->GetWindowRect(&window);
    m_dialog->ScreenToClient(&window);
    // The range is what the content, with a margin of 30 pixels, reaches beyond the window's lower
    // edge. A content bottom of 900 in a window ending at 480 would give 450.
    ASSERT_EQ(limit, m_dialog->GetContentBottom() + 30 - window.bottom);
    CTarvokZIPDlg& dialog = *m_dialog;
    ASSERT_TRUE(test::IsScrollBarEnabled(dialog));

    test::ScrollBy(dialog, SB_LINEDOWN);
    // Steps are fractions of the range in whole pixels: a hundredth for a line, a tenth for a
    // page, a twentieth for a wheel notch. For a range of 450 these are 4, 45 and 22.
    EXPECT_EQ(Top(IDC_ROW_LABEL), rowTop - limit / 100);
    test::ScrollBy(dialog, SB_LINEUP);
    EXPECT_EQ(Top(IDC_ROW_LABEL), rowTop);
    test::ScrollBy(dialog, SB_LINEUP); // at 0: nothing
    EXPECT_EQ(Top(IDC_ROW_LABEL), rowTop);
    test::ScrollBy(dialog, SB_PAGEDOWN);
    EXPECT_EQ(Top(IDC_ROW_LABEL), rowTop - limit / 10);
    test::DragThumb(dialog, limit);
    EXPECT_EQ(Top(IDC_ROW_LABEL), rowTop - limit);
    EXPECT_EQ(m_dialog->GetScrollPos(SB_VERT), limit);
    test::ScrollBy(dialog, SB_PAGEDOWN); // at the end: nothing
    EXPECT_EQ(Top(IDC_ROW_LABEL), rowTop - limit);

    // Notch after notch (on Qt with the one event object that Qt reuses for them).
    for (int notch = 1; notch <= 3; ++notch) {
        // The wheel turns over a field of a row, yet the dialog has to scroll. A positive delta
        // moves up, so the rows come down again from the end of the range.
        test::Wheel(Item(IDC_ROW_MASK), 120);
        EXPECT_EQ(Top(IDC_ROW_LABEL), rowTop - limit + notch * (limit / 20)) << notch;
    }

    // Enlarged until everything fits: the rows go back to their place.
    test::Resize(&dialog, test::WindowSize(&dialog).width, m_dialog->GetContentBottom() + 200);
    // The window now has 200 pixels below the content, more than the margin, so nothing is left to
    // scroll. The dialog was still scrolled before, so the rows must be moved back as well as the
    // range cleared.
    EXPECT_EQ(m_dialog->ScrollLimit(), 0);
    EXPECT_EQ(m_dialog->GetScrollPos(SB_VERT), 0);
    EXPECT_EQ(Top(IDC_ROW_LABEL), rowTop);
    EXPECT_EQ(m_dialog->GetScrollMax(), -1);
    EXPECT_FALSE(test::IsScrollBarEnabled(dialog));
}

// The keyboard reaches every row: a field that gets the focus below the visible rows is
// scrolled into view, and Page Down and Page Up scroll by a page from whichever field has the
// focus.
TEST_F(MainDialogTest, TheFocusedRowIsShownAndThePageKeysScroll) {
    Open();
    CRect client;
    m_dialog->GetWindowRect(&client);
    m_dialog->ScreenToClient(&client);
    const UINT last = IDC_ROW_MASK + static_cast<UINT>(m_job->m_sources.size()) - 1;
    // The test means something only if the last row starts out below the window.
    ASSERT_GT(Bottom(last), client.bottom);
    test::Focus(Item(last));
    test::Pump();
    EXPECT_TRUE(test::HasFocus(Item(last)));
    EXPECT_GT(m_dialog->GetScrollPos(SB_VERT), 0);
    EXPECT_LE(Bottom(last), client.bottom);
    EXPECT_GE(Top(last), client.top);

    // Scrolls back to the top while the last field keeps the focus, so the page keys are pressed
    // in a field that is out of sight.
    test::DragThumb(*m_dialog, 0);
    const int limit = m_dialog->ScrollLimit();
    test::KeyDown(Item(last), VK_NEXT);
    test::KeyUp(Item(last), VK_NEXT);
    // Waits for any movement first and then checks its size, so that a wrong step shows up as a
    // wrong number and not as a timeout.
    EXPECT_TRUE(test::WaitFor([this] { return m_dialog->GetScrollPos(SB_VERT) > 0; }));
    EXPECT_EQ(m_dialog->GetScrollPos(SB_VERT), limit / 10);
    test::KeyDown(Item(last), VK_PRIOR);
    test::KeyUp(Item(last), VK_PRIOR);
    EXPECT_TRUE(test::WaitFor([this] { return m_dialog->GetScrollPos(SB_VERT) == 0; }));
}

// Dragged to a screen of another scale while scrolled, the dialog places its rows again from
// the top at that scale, scrolls over them as before, and fits the screen.
TEST_F(MainDialogTest, AtAnotherScaleTheRowsArePlacedAgainAndTheDialogFits) {
    Open();
    CTarvokZIPDlg& dialog = *m_dialog;
    test::DragThumb(dialog, m_dialog->ScrollLimit());
    ASSERT_GT(m_dialog->GetScrollPos(SB_VERT), 0);
    for (double scale : {1.25, 1.5, 2.0, 1.0}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(test::HasScreenAt(scale));
        test::PutOn(&dialog, scale);
        // Comparing doubles for equality works here because 1.25, 1.5, 2.0 and 1.0 have exact
        // binary forms.
        ASSERT_EQ(test::ScaleOf(&dialog), scale);
        EXPECT_EQ(m_dialog->GetScrollPos(SB_VERT), 0);
        // The first row must stand at its template place at the new scale. An offset left from the
        // old scroll position would show here.
        EXPECT_EQ(Top(IDC_ROW_LABEL), m_dialog->MapDialogRect({0, 112, 0, 120}).top);
        const UINT last = IDC_ROW_MAX_COUNT + static_cast<UINT>(m_job->m_sources.size()) - 1;
        // The content ends with the limit field of the last row. The value is measured from the
        // unscrolled top, which is why the check after scrolling subtracts the scroll position.
        EXPECT_EQ(m_dialog->GetContentBottom(), Bottom(last));
        CRect client;
        m_dialog->GetWindowRect(&client);
        m_dialog->ScreenToClient(&client);
        EXPECT_EQ(m_dialog->ScrollLimit(),
                  std::max(m_dialog->GetContentBottom() + 30 - client.bottom, 0));
        if (scale == 1.25 || scale == 1.5) {
            const CRect area = test::AvailableArea(scale);
            EXPECT_LE(test::FrameRect(&dialog).Width(), area.Width());
            EXPECT_LE(test::FrameRect(&dialog).Height(), area.Height());
        }
        // Checks scrolling at this scale and also leaves the dialog at the end of its range, so
        // the next change of scale starts from a scrolled dialog again.
        test::DragThumb(dialog, m_dialog->ScrollLimit());
        EXPECT_EQ(Bottom(last), m_dialog->GetContentBottom() - m_dialog->GetScrollPos(SB_VERT));
    }
}

// A window narrower than the template (a small screen at a large scale) narrows the path
// fields and moves the columns right of them, so that every column and Start and Cancel stay
// in the window down to its least width; widened again, the dialog has the template's layout.
TEST_F(MainDialogTest, ANarrowWindowKeepsEveryColumnInIt) {
    Open();
    CTarvokZIPDlg& dialog = *m_dialog;
    const UINT last = static_cast<UINT>(m_job->m_sources.size()) - 1;
    // Controls whose right edge depends on the width. The first and the last row are both sampled,
    // as the rows have to move together.
    const std::vector<UINT> right = {IDC_START,           IDCANCEL,           IDC_TARGET_FILE,
                                     IDC_SELECT_ALL,      IDC_ROW_CHECK,      IDC_ROW_CHECK + last,
                                     IDC_ROW_SIZE + last, IDC_ROW_PATH + last};
    std::map<UINT, CRect> wide;
    for (UINT id : right) {
        wide[id] = Place(id);
    }
    const test::Extent templateSize = test::WindowSize(&dialog);
    test::Resize(&dialog, test::MinimumSize(&dialog).width, templateSize.height);
    // The usable width ends where the vertical scroll bar begins; a control under the bar would
    // count as cut off.
    const int client = test::WindowSize(&dialog).width - test::ScrollBarWidth(dialog);
    ASSERT_LT(client, m_dialog->MapDialogRect({0, 0, 504, 0}).Width());
    for (UINT id : right) {
        const CRect rect = Place(id);
        EXPECT_LE(rect.right, client) << id;
        // Each right edge must have moved left, which shows that the layout was made narrower and
        // did not merely fit by chance. The width check below rules out a field squeezed to
        // nothing.
        EXPECT_LT(rect.right, wide[id].right) << id;
        EXPECT_GT(rect.Width(), 0) << id;
    }
    // The labels lie left of the path fields and keep their template place: only the paths give up
    // width.
    EXPECT_EQ(Place(IDC_ROW_LABEL), m_dialog->MapDialogRect({10, 112, 90, 120}));
    // Row 1's directory and mask do not meet.
    EXPECT_LT(Place(IDC_ROW_PATH).right, Place(IDC_ROW_MASK).left);

    // Whole rectangles are compared after widening, so rounding errors left by the narrow layout
    // would be noticed, in height and position too.
    test::Resize(&dialog, templateSize.width, test::WindowSize(&dialog).height);
    for (UINT id : right) {
        EXPECT_EQ(Place(id), wide[id]) << id;
    }
}

namespace {

// One combination of the two display flags, with the number of header steps the table moves up and
// the complete list of header controls that must be hidden.
struct FlagCase {
    bool showTarvok;
    bool showAppData;
    int rowsUp;
    std::vector<UINT> hidden;
};

// Takes the parameter through WithParamInterface because the fixture already is a test class;
// TestWithParam would bring in a second one as base.
class DisplayFlagsTest : public MainDialogTest, public ::testing::WithParamInterface<FlagCase> {
protected:
    void Customise(ZipJob& job) override {
        job.m_bShowTarvokDir = GetParam().showTarvok;
        job.m_bShowAppData = GetParam().showAppData;
    }
};

} // namespace

TEST_P(DisplayFlagsTest, HiddenHeaderRowsMoveTheTableUp) {
    Open();
    // A control's place can be read even when it is hidden, so the step between header rows is
    // available in every case.
    int stepPixels = Top(IDC_TARVOK_DIR) - Top(IDC_DATA_DIR);
    // The template's places, read through the dialog's own unit conversion.
    int expectedRowTop = m_dialog->MapDialogRect({0, 112, 0, 120}).top;
    EXPECT_EQ(Top(IDC_ROW_LABEL), expectedRowTop - GetParam().rowsUp * stepPixels);
    EXPECT_EQ(Top(IDC_HEADER_SIZE),
              m_dialog->MapDialogRect({0, 98, 0, 106}).top - GetParam().rowsUp * stepPixels);
    // The totals keep their place whatever the flags are; only the table and its headings move.
    EXPECT_EQ(Top(IDC_TOTALS), m_dialog->MapDialogRect({0, 59, 0, 92}).top);
    // Checked both ways: a control on the case's list must be hidden, and one not on it must be
    // visible.
    for (UINT id : {IDC_TARVOK_DIR, IDC_TARVOK_LABEL, IDC_APPDATA_DIR, IDC_APPDATA_LABEL}) {
        bool hidden = std::count(GetParam().hidden.begin(), GetParam().hidden.end(), id) > 0;
        EXPECT_EQ(Item(id)->IsWindowVisible() == 0, hidden) << id;
    }
}

// Switching off only the Tarvok directory hides nothing and moves nothing. Its row goes only
// together with the application data row, which alone moves the table by one step; both together
// move it by two.
INSTANTIATE_TEST_SUITE_P(
    Flags, DisplayFlagsTest,
    ::testing::Values(FlagCase{true, true, 0, {}}, FlagCase{false, true, 0, {}},
                      FlagCase{true, false, 1, {IDC_APPDATA_DIR, IDC_APPDATA_LABEL}},
                      FlagCase{
                          false,
                          false,
                          2,
                          {IDC_TARVOK_DIR, IDC_TARVOK_LABEL, IDC_APPDATA_DIR, IDC_APPDATA_LABEL}}));

TEST_F(MainDialogTest, TheFormIsPaintedBeforeTheRowsAreCounted) {
    // At the first paint of the dialog window, row 1 must not have its count yet.
    ZipJob job;
    // Built by hand because the paint watch has to be in place before Create(), where the first
    // paint is expected.
    CTarvokZIPDlg dialog(&job);
    std::optional<std::wstring> sizeText;
    {
        test::PaintWatch watch([&dialog, &sizeText](CWnd* painted) {
            CWnd* size = dialog.GetDlgItem(IDC_ROW_SIZE);
            // Keeps the text of the first paint only: later paints find the value set, paints of
            // child windows are passed over, and so is a time when the size field does not exist
            // yet.
            if (!sizeText && size != nullptr && painted == &dialog) {
                sizeText = size->GetWindowTextW();
            }
        });
        ASSERT_TRUE(dialog.Create());
    }
    // Tells a dialog that was never painted from one painted with an empty field, and guards the
    // dereference below.
    ASSERT_TRUE(sizeText.has_value());
    // Empty and not "...": at the first paint the count has not even been asked for.
    EXPECT_EQ(*sizeText, L"");
    EXPECT_TRUE(test::WaitFor(
        [&] { return dialog.GetDlgItem(IDC_ROW_SIZE)->GetWindowTextW() == L"0.03 kB"; }, 60000));
}

// Counts run on workers: a row waits with "...", keeps what it showed otherwise, and shows only
// its newest count; the totals wait for every selected row.
TEST_F(MainDialogTest, ARowShowsOnlyItsNewestCount) {
    Open();
    test::TestPrefix::MakeTree(D() / "Extra", {"a.txt", "b.txt", "c.log"});
    // Filled in directly in the job, without the browse field, so that the edits below are what
    // start the row's counts.
    Source(kFirstCustom).m_strPath = L"D:\\Extra\\";
    Source(kFirstCustom).m_bSelected = true;
    const std::wstring totals = Text(IDC_TOTALS);
    const std::wstring tip = Tip(IDC_ROW_CHECK + kFirstCustom);
    const UINT mask = IDC_ROW_MASK + kFirstCustom;
    {
        // While this lives no count can finish, so the waiting state can be examined at leisure.
        // Its block must end before WaitForCounts(), which would otherwise wait for counts that
        // cannot run.
        win::CWorkerPool::HoldScope hold;
        for (const char* text : {"*.txt", "*.log"}) {
            Item(mask)->SetWindowTextW(std::wstring(text, text + std::strlen(text)));
            test::Focus(Item(mask));
            test::Focus(Item(IDC_ROW_MAX_COUNT + kFirstCustom));
            test::Pump();
        }
        EXPECT_TRUE(m_dialog->IsCountPending(kFirstCustom));
        EXPECT_EQ(Text(IDC_ROW_SIZE + kFirstCustom), L"...");
        EXPECT_EQ(Tip(IDC_ROW_CHECK + kFirstCustom), tip);
        EXPECT_TRUE(m_dialog->IsRowEmpty(kFirstCustom)); // the highlight of the last count
        // The selected row is still waiting, so the totals keep their old text rather than showing
        // a sum without it.
        EXPECT_EQ(Text(IDC_TOTALS), totals);
        // A result of an older count of the row is dropped.
        PostMessageW(m_dialog->GetSafeHwnd(), CTarvokZIPDlg::WM_COUNT_DONE, kFirstCustom, 1);
        test::Pump();
        EXPECT_TRUE(m_dialog->IsCountPending(kFirstCustom));
        EXPECT_EQ(Text(IDC_ROW_SIZE + kFirstCustom), L"...");
    }
    WaitForCounts();
    EXPECT_EQ(Source(kFirstCustom).m_strMask, L"*.log");
    EXPECT_EQ(Source(kFirstCustom).m_nFileCount, 1u);
    EXPECT_EQ(Tip(IDC_ROW_CHECK + kFirstCustom), L"Number of files:: 1");
    EXPECT_FALSE(m_dialog->IsRowEmpty(kFirstCustom));
    // c.log is the one file that matches the newest mask, added to the 5 of the installation. The
    // two files of the earlier "*.txt" must not appear anywhere.
    EXPECT_EQ(Text(IDC_TOTALS), L"6 files with a total of 60.00 MB will be packed.");
}

TEST_F(MainDialogTest, ClosingWaitsForNoCount) {
    // Declared first and so destroyed last: the counts are let go only after the dialog and the
    // job are gone, and must not touch either by then.
    win::CWorkerPool::HoldScope hold; // every count stays pending
    ZipJob job;
    auto dialog = std::make_unique<CTarvokZIPDlg>(&job);
    ASSERT_TRUE(dialog->Create());
    // Holds as soon as Create() returns, without pumping: the counts are asked for during
    // creation.
    EXPECT_TRUE(dialog->IsCountPending(kConfig));
    EXPECT_EQ(dialog->GetDlgItem(IDC_ROW_SIZE + kConfig)->GetWindowTextW(), L"...");
    EXPECT_EQ(dialog->GetDlgItem(IDC_TOTALS)->GetWindowTextW(), L"");
    // If the destructor waited for its counts, the test would hang here, because the hold is still
    // in force.
    dialog.reset(); // returns although no count has begun
}

// Without a thread for the counts, each row shows a count of nothing rather than "..." for
// ever, and its next count, which gets a thread, counts it.
TEST_F(MainDialogTest, ACountWithoutAThreadShowsNothingUntilTheNextCount) {
    {
        // The refusal covers Open() alone. It has to end before the recount below, which needs a
        // thread.
        win::CWorkerPool::RefuseThreadsScope refuse(1000);
        Open();
    }
    EXPECT_EQ(Source(kConfig).m_nFileCount, 0u);
    EXPECT_NE(Text(IDC_ROW_SIZE + kConfig), L"...");
    // Setting the same text is enough to start a new count of the rows under the data directory;
    // the value does not have to change.
    Item(IDC_DATA_DIR)->SetWindowTextW(Text(IDC_DATA_DIR)); // its rows are counted again
    WaitForCounts();
    EXPECT_EQ(Source(kConfig).m_nFileCount, 2u);
}
