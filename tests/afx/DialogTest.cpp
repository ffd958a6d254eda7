#include "platform/afx/Dialog.h"

#include "DialogFixture.h"
#include "DialogInput.h"
#include "platform/afx/Button.h"
#include "platform/afx/EditBrowseCtrl.h"
#include "platform/afx/ResourceTables.h"
#include "platform/afx/TestHooks.h"
#include "platform/afx/ToolTipCtrl.h"
#include "platform/afx/UserApi.h"
#include "platform/afx/WinApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace afx;
using test::CRecordingDlg;
using test::DialogTest;
using test::kBrowse;
using test::kButton;
using test::kCheck;
using test::kDisabled;
using test::kEdit;
using test::kItems;
using test::kLabel;
using test::kPosted;
using test::kTemplate;

TEST_F(DialogTest, TextChangesNotifyAtOnceWhetherSetOrTyped) {
    m_dialog.GetDlgItem(kEdit)->SetWindowTextW(L"set");
    EXPECT_EQ(m_dialog.m_events, (std::vector<std::string>{"update 10", "change"}));
    m_dialog.m_events.clear();
    test::Type(m_dialog.GetDlgItem(kEdit), L"ab");
    EXPECT_EQ(m_dialog.m_events,
              (std::vector<std::string>{"update 10", "change", "update 10", "change"}));
    EXPECT_EQ(m_dialog.GetDlgItem(kEdit)->GetWindowTextW(), L"abset"); // the caret starts at 0
}

TEST_F(DialogTest, LeavingAFieldRaisesKillFocus) {
    test::Focus(Item(kEdit));
    m_dialog.m_events.clear();
    test::Focus(Item(kBrowse));
    EXPECT_EQ(m_dialog.m_events, (std::vector<std::string>{"killfocus 10"}));
}

TEST_F(DialogTest, ClickedComesFromTheUserOnly) {
    auto* check = dynamic_cast<CButton*>(m_dialog.GetDlgItem(kCheck));
    check->SetCheck(BST_CHECKED);
    EXPECT_TRUE(m_dialog.m_events.empty());
    test::Click(check);
    EXPECT_EQ(std::count(m_dialog.m_events.begin(), m_dialog.m_events.end(), "clicked"), 1);
    EXPECT_EQ(check->GetCheck(), BST_UNCHECKED);
}

TEST_F(DialogTest, TheColourHookPaintsADisabledField) {
    m_dialog.GetDlgItem(kDisabled)->RedrawWindow();
    const test::Picture image = test::Paint(Item(kDisabled));
    EXPECT_EQ(image.At(image.width / 2, image.height / 2), RGB(255, 0, 0));
    const test::Picture other = test::Paint(Item(kEdit));
    EXPECT_NE(other.At(other.width - 4, other.height / 2), RGB(255, 0, 0));
}

TEST_F(DialogTest, AnImmediateRepaintPaintsBeforeItReturns) {
    CWnd* label = Item(kLabel);
    int paints = 0;
    test::PaintWatch watch([&paints, label](CWnd* painted) { paints += painted == label; });
    label->SetWindowTextW(L"counting");
    label->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(paints, 1);
}

TEST_F(DialogTest, KeysAndTheWheelPassThePreTranslateHookOnce) {
    test::KeyDown(Item(kEdit), VK_F8);
    test::KeyUp(Item(kEdit), VK_F8);
    // A key-up comes once the key is not pressed again at once, as auto-repeat would.
    EXPECT_TRUE(test::WaitFor([this] { return m_dialog.m_events.size() == 2; }));
    // Notch after notch (on Qt with the one event object that Qt reuses); each passes the hook
    // once.
    test::Wheel(Item(kButton), -120, 3);
    EXPECT_EQ(m_dialog.m_events, (std::vector<std::string>{"keydown 119", "keyup 119", "wheel -120",
                                                           "wheel -120", "wheel -120"}));
}

TEST_F(DialogTest, ToolTipsShowTheLatestTextOnceActive) {
    CToolTipCtrl tips;
    tips.Create(&m_dialog);
    tips.AddTool(m_dialog.GetDlgItem(kLabel), L"first");
    tips.AddTool(m_dialog.GetDlgItem(kLabel), L"second");
    EXPECT_EQ(test::ShownToolTip(Item(kLabel)), L"");
    tips.Activate(1);
    EXPECT_EQ(test::ShownToolTip(Item(kLabel)), L"second");
    tips.AddTool(m_dialog.GetDlgItem(kLabel), L"third");
    EXPECT_EQ(test::ShownToolTip(Item(kLabel)), L"third");
}

TEST_F(DialogTest, BrowsingSetsThePickedPathWithItsNotifications) {
    auto* browse = dynamic_cast<CMFCEditBrowseCtrl*>(m_dialog.GetDlgItem(kBrowse));
    ASSERT_TRUE(browse->HasBrowseButton());
    hooks::QueuePickerAnswer(std::wstring(L"D:\\Chosen"));
    browse->OnBrowse();
    // An empty answer stands for a picker closed without a choice. The text must stay as it was
    // and no further notification may come, so a single "update 11" remains after two browses.
    hooks::QueuePickerAnswer(std::nullopt);
    browse->OnBrowse();
    EXPECT_EQ(browse->GetWindowTextW(), L"D:\\Chosen");
    EXPECT_EQ(m_dialog.m_events, (std::vector<std::string>{"update 11"}));
    browse->EnableBrowseButton(0);
    EXPECT_FALSE(browse->HasBrowseButton());
}

TEST_F(DialogTest, EscapeSendsCancelAndEndsTheDialog) {
    test::KeyPress(Item(kEdit), VK_ESCAPE);
    EXPECT_TRUE(m_dialog.HasEnded());
}

// Handles are never given twice, so a worker's post to a window that is gone reaches no
// window made since; a timer ticks until it is killed.
TEST_F(DialogTest, PostsReachTheirWindowAloneAndTimersTickUntilKilled) {
    std::vector<HWND> handles;
    for (int i = 0; i < 2; ++i) {
        CRecordingDlg gone; // the same place each time
        ASSERT_TRUE(gone.Create());
        handles.push_back(gone.GetSafeHwnd());
    }
    EXPECT_NE(handles[0], handles[1]);
    EXPECT_EQ(PostMessageW(handles[0], kPosted, 1, 0), 0);
    EXPECT_EQ(PostMessageW(m_dialog.GetSafeHwnd(), kPosted, 2, 0), 1);
    m_dialog.SetTimer(7, 10);
    auto ticks = [this](const char* timer) {
        return std::count(m_dialog.m_events.begin(), m_dialog.m_events.end(), timer);
    };
    EXPECT_TRUE(test::WaitFor([&ticks] { return ticks("timer 7") >= 2; }, 30000));
    EXPECT_EQ(m_dialog.KillTimer(7), 1);
    const auto killedAt = ticks("timer 7");
    m_dialog.SetTimer(8, 10); // ticks in the time the killed one would have ticked
    EXPECT_TRUE(test::WaitFor([&ticks] { return ticks("timer 8") >= 3; }, 30000));
    m_dialog.KillTimer(8);
    EXPECT_EQ(ticks("timer 7"), killedAt);
    EXPECT_EQ(std::count(m_dialog.m_events.begin(), m_dialog.m_events.end(), "posted 2"), 1);
    EXPECT_EQ(std::count(m_dialog.m_events.begin(), m_dialog.m_events.end(), "posted 1"), 0);
}

namespace {

// The window's size (under id 0) and each control's place, in device pixels.
std::map<UINT, test::DeviceRect> DeviceLayout(CDialogEx& dialog) {
    std::map<UINT, test::DeviceRect> layout{{0, test::DevicePlace(&dialog)}};
    for (const DialogItem& item : kItems) {
        layout[item.id] = test::DevicePlace(dialog.GetDlgItem(item.id));
    }
    return layout;
}

// Every edge within `tolerance` device pixels of the other layout's.
void ExpectSameLayout(const std::map<UINT, test::DeviceRect>& actual,
                      const std::map<UINT, test::DeviceRect>& expected, double tolerance) {
    for (const auto& [id, rect] : expected) {
        const test::DeviceRect& other = actual.at(id);
        EXPECT_NEAR(other.left, rect.left, tolerance) << id;
        EXPECT_NEAR(other.top, rect.top, tolerance) << id;
        EXPECT_NEAR(other.right, rect.right, tolerance) << id;
        EXPECT_NEAR(other.bottom, rect.bottom, tolerance) << id;
    }
}

// A colour's grey: its channels weighed as the eye weighs them (11 : 16 : 5).
int Gray(COLORREF c) {
    return (GetRValue(c) * 11 + GetGValue(c) * 16 + GetBValue(c) * 5) / 32;
}

// The first and last rows of a picture that hold anything but its top left pixel's colour.
std::pair<int, int> InkRows(const test::Picture& image) {
    const COLORREF background = image.At(0, 0);
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (Gray(image.At(x, y)) + 60 < Gray(background)) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// The bounding box (left, top, right, bottom: the last column and row inside it) of what a
// picture holds besides its commonest colour, the background; empty (right < left) when it
// holds nothing else.
CRect InkBox(const test::Picture& image) {
    std::map<COLORREF, int> counts;
    for (COLORREF pixel : image.pixels) {
        ++counts[pixel];
    }
    const COLORREF background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    CRect box{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (std::abs(Gray(image.At(x, y)) - Gray(background)) > 40) {
                box = {std::min(box.left, static_cast<LONG>(x)),
                       std::min(box.top, static_cast<LONG>(y)),
                       std::max(box.right, static_cast<LONG>(x)),
                       std::max(box.bottom, static_cast<LONG>(y))};
            }
        }
    }
    return box;
}

} // namespace

// A check box 8 dialog units wide (the main dialog's rows) shows its box whole at every scale,
// checked or not: the ink is a square, with the frame's right and bottom edges inside the
// control, as Windows fits its box to the control.
TEST(DialogScale, CheckBoxesShowTheirBoxWholeAtEveryScale) {
    hooks::AddDialogTemplate(&kTemplate);
    for (double scale : {1.0, 1.25, 1.5, 2.0}) {
        CRecordingDlg owner;
        ASSERT_TRUE(owner.Create());
        test::PutOn(&owner, scale);
        CRecordingDlg made;
        ASSERT_TRUE(made.Create(0, &owner));
        ASSERT_EQ(test::ScaleOf(&made), scale);
        auto* check = dynamic_cast<CButton*>(made.GetDlgItem(kCheck));
        ASSERT_NE(check, nullptr);
        for (int state : {BST_UNCHECKED, BST_CHECKED}) {
            SCOPED_TRACE(testing::Message() << scale << (state == BST_CHECKED ? " checked" : ""));
            check->SetCheck(state);
            const test::Picture image = test::Paint(check);
            const CRect ink = InkBox(image);
            ASSERT_GE(ink.right, ink.left);
            const LONG width = ink.right - ink.left + 1;
            const LONG height = ink.bottom - ink.top + 1;
            EXPECT_NEAR(width, height, 1) << "ink " << width << " x " << height << " in "
                                          << image.width << " x " << image.height;
            EXPECT_LT(ink.right, image.width);
            EXPECT_LT(ink.bottom, image.height);
        }
    }
}

// A dialog made on a screen of any scale has its controls as high as its font, so heights grow
// as widths do; one dragged there is laid out again the same, and again as before once back.
TEST(DialogScale, ControlsGrowWithTheFontAtEveryScale) {
    hooks::AddDialogTemplate(&kTemplate);
    CRecordingDlg dragged;
    ASSERT_TRUE(dragged.Create());
    ASSERT_TRUE(test::HasScreenAt(1.0));
    test::PutOn(&dragged, 1.0);
    const std::map<UINT, test::DeviceRect> at100 = DeviceLayout(dragged);
    for (double scale : {1.25, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(test::HasScreenAt(scale));
        CRecordingDlg owner;
        ASSERT_TRUE(owner.Create());
        test::PutOn(&owner, scale);
        CRecordingDlg made;
        ASSERT_TRUE(made.Create(0, &owner));
        ASSERT_EQ(test::ScaleOf(&made), scale);
        const std::map<UINT, test::DeviceRect> layout = DeviceLayout(made);
        for (const auto& [id, rect] : layout) {
            const double wider = rect.Width() / (scale * at100.at(id).Width());
            const double higher = rect.Height() / (scale * at100.at(id).Height());
            EXPECT_NEAR(higher, wider, 0.1) << id;
            EXPECT_NEAR(higher, 1.0, 0.1) << id;
        }

        test::PutOn(&dragged, scale);
        EXPECT_EQ(test::ScaleOf(&dragged), scale);
        ExpectSameLayout(DeviceLayout(dragged), layout, 2 * scale);
        test::PutOn(&dragged, 1.0);
        ExpectSameLayout(DeviceLayout(dragged), at100, 1.0);
    }
}

// A label one line of dialog units high shows its text whole, descenders and all, at every
// scale: its ink is that of the same label three times as high.
TEST(DialogScale, LabelsShowTheirTextWholeAtEveryScale) {
    hooks::AddDialogTemplate(&kTemplate);
    for (double scale : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        CRecordingDlg owner;
        ASSERT_TRUE(owner.Create());
        test::PutOn(&owner, scale);
        CRecordingDlg made;
        ASSERT_TRUE(made.Create(0, &owner));
        ASSERT_EQ(test::ScaleOf(&made), scale);
        CWnd* label = made.GetDlgItem(kLabel);
        label->SetWindowTextW(L"Config: gjpqy");
        const std::pair<int, int> ink = InkRows(test::Paint(label));
        ASSERT_GE(ink.first, 0);
        CRect place;
        label->GetWindowRect(&place);
        test::Resize(label, place.Width(), 3 * place.Height());
        EXPECT_EQ(ink, InkRows(test::Paint(label)));
    }
}

TEST(ModalRun, EndsInInitWithoutALoopAndAnswersMessageBoxesFromTheQueue) {
    hooks::AddDialogTemplate(&kTemplate);
    CRecordingDlg dialog;
    // Nothing else ends this dialog, so DoModal can return only if it respects an end that came
    // before its loop.
    dialog.m_endInInit = true;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The list of shown boxes outlasts a test, so it is emptied before its size is checked.
    hooks::ClearMessageBoxes();
    hooks::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(AfxMessageBox(L"Overwrite?", MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    EXPECT_EQ(hooks::ShownMessages()[0].text, L"Overwrite?");
    // No caption was given, so the application's name takes its place.
    EXPECT_EQ(hooks::ShownMessages()[0].caption, AfxGetAppName());
}
