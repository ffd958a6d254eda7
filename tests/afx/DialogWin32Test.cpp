// The dialog layer's cases that only its Win32 half shows: the dialog is Windows' own, made
// from the template in memory, with the system's controls, the shell's dialog font, the names
// Windows gives controls for screen readers, and the keys that open a browse field's picker.

#include "DialogFixture.h"
#include "DialogInput.h"
#include "platform/afx/Dialog.h"
#include "platform/afx/Edit.h"
#include "platform/afx/EditBrowseCtrl.h"
#include "platform/afx/Static.h"
#include "platform/afx/TestHooks.h"
#include "platform/afx/win32/Native.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <oleacc.h>
#include <string>
#include <utility>
#include <vector>

using test::DialogTest;

namespace {

std::wstring ClassOf(afx::CWnd* control) {
    wchar_t name[64] = {};
    ::GetClassNameW(afx::native::H(control->GetSafeHwnd()), name, 64);
    return name;
}

// The name that Windows gives the control's accessible object (an edit's is the static's
// before it).
std::wstring AccessibleName(afx::CWnd* control) {
    ::IAccessible* accessible = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(
            afx::native::H(control->GetSafeHwnd()), static_cast<::DWORD>(OBJID_CLIENT),
            __uuidof(::IAccessible), reinterpret_cast<void**>(&accessible)))) {
        return {};
    }
    ::VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    ::BSTR name = nullptr;
    std::wstring text;
    if (SUCCEEDED(accessible->get_accName(self, &name)) && name != nullptr) {
        text = name;
        ::SysFreeString(name);
    }
    accessible->Release();
    return text;
}

} // namespace

TEST_F(DialogTest, TheTemplateMakesTheSystemsControlsInTheShellsDialogFont) {
    const struct {
        afx::UINT id;
        const wchar_t* cls;
    } cases[] = {
        {test::kEdit, L"Edit"},     {test::kBrowse, L"Edit"},  {test::kCheck, L"Button"},
        {test::kButton, L"Button"}, {test::kLabel, L"Static"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(Item(c.id), nullptr);
        EXPECT_EQ(::lstrcmpiW(ClassOf(Item(c.id)).c_str(), c.cls), 0) << ClassOf(Item(c.id));
        EXPECT_EQ(::GetDlgCtrlID(afx::native::H(Item(c.id)->GetSafeHwnd())),
                  static_cast<int>(c.id));
    }
    // 8 points at the window's scale, the font the system's dialogs use.
    ::HWND hwnd = afx::native::H(m_dialog.GetSafeHwnd());
    auto font = reinterpret_cast<::HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
    ::LOGFONTW logical{};
    ASSERT_NE(::GetObjectW(font, sizeof(logical), &logical), 0);
    EXPECT_EQ(logical.lfHeight, -::MulDiv(8, static_cast<int>(::GetDpiForWindow(hwnd)), 72));
    // The dialog's units are Windows' own mapping of them.
    ::RECT units{0, 0, 100, 50};
    ::MapDialogRect(hwnd, &units);
    const afx::CRect mapped = m_dialog.MapDialogRect({0, 0, 100, 50});
    EXPECT_EQ(mapped.right, static_cast<afx::LONG>(units.right));
    EXPECT_EQ(mapped.bottom, static_cast<afx::LONG>(units.bottom));
}

// F4, and Alt+Down, in a field with a browse button open its picker, as they open a combo
// box's list; a plain Down does not.
TEST_F(DialogTest, BrowseKeysOpenThePicker) {
    afx::CWnd* browse = Item(test::kBrowse);
    test::Focus(browse);
    m_dialog.m_events.clear();
    afx::hooks::QueuePickerAnswer(std::wstring(L"D:\\ByF4"));
    test::KeyPress(browse, 0x73); // VK_F4
    EXPECT_EQ(browse->GetWindowTextW(), L"D:\\ByF4");
    afx::hooks::QueuePickerAnswer(std::wstring(L"D:\\ByAltDown"));
    test::KeyPress(browse, 0x28, test::kAlt); // VK_DOWN
    EXPECT_EQ(browse->GetWindowTextW(), L"D:\\ByAltDown");
    afx::hooks::QueuePickerAnswer(std::wstring(L"D:\\ByDown"));
    test::KeyPress(browse, 0x28);
    EXPECT_EQ(browse->GetWindowTextW(), L"D:\\ByAltDown");
    afx::hooks::ClearMessageBoxes();
    while (afx::hooks::TakePickerAnswer()) {
    }
}

// A name set for a control is what a screen reader reads for it.
TEST_F(DialogTest, ASetNameIsWhatAScreenReaderReads) {
    Item(test::kEdit)->SetAccessibleName(L"Row 3: Directory");
    EXPECT_EQ(AccessibleName(Item(test::kEdit)), L"Row 3: Directory");
}

// An edit without a name of its own is named by the static before it, as Windows names it.
TEST_F(DialogTest, AnEditIsNamedByTheStaticBeforeIt) {
    Item(test::kLabel)->SetWindowTextW(L"Target File:");
    EXPECT_EQ(AccessibleName(Item(test::kDisabled)), L"Target File:");
}

// On WM_DPICHANGED (which Wine never sends: every window there has the one scale) the dialog
// takes its font at the new scale and places every control again with the new base units, and
// the window takes the size Windows suggests.
TEST_F(DialogTest, AtAnotherScaleTheFontAndTheControlsFollow) {
    ::HWND hwnd = afx::native::H(m_dialog.GetSafeHwnd());
    const int dpi = static_cast<int>(::GetDpiForWindow(hwnd));
    const int target = dpi * 3 / 2;
    std::map<afx::UINT, test::DeviceRect> before;
    for (const afx::DialogItem& item : test::kItems) {
        before[item.id] = test::DevicePlace(Item(item.id));
    }
    ::RECT frame{};
    ::GetWindowRect(hwnd, &frame);
    ::RECT suggested{frame.left, frame.top, frame.left + (frame.right - frame.left) * 3 / 2,
                     frame.top + (frame.bottom - frame.top) * 3 / 2};
    ::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(target, target),
                   reinterpret_cast<::LPARAM>(&suggested));
    test::Pump();
    // Every control has the font at the new scale, and so has one the dialog adds.
    auto added = std::make_unique<afx::CEdit>();
    ASSERT_TRUE(added->CreateEx(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_VISIBLE,
                                m_dialog.MapDialogRect(afx::CRect{10, 130, 110, 144}), &m_dialog,
                                99));
    for (afx::CWnd* control :
         std::vector<afx::CWnd*>{Item(test::kEdit), Item(test::kLabel), added.get()}) {
        auto font = reinterpret_cast<::HFONT>(
            ::SendMessageW(afx::native::H(control->GetSafeHwnd()), WM_GETFONT, 0, 0));
        ::LOGFONTW logical{};
        ASSERT_NE(::GetObjectW(font, sizeof(logical), &logical), 0);
        EXPECT_EQ(logical.lfHeight, -::MulDiv(8, target, 72));
    }
    for (const auto& [id, was] : before) {
        SCOPED_TRACE(id);
        const test::DeviceRect now = test::DevicePlace(Item(id));
        EXPECT_NEAR(now.Width() / was.Width(), 1.5, 0.15);
        EXPECT_NEAR(now.Height() / was.Height(), 1.5, 0.15);
        EXPECT_NEAR(now.left / std::max(was.left, 1.0), 1.5, 0.15);
    }
    ::GetWindowRect(hwnd, &frame);
    EXPECT_EQ(frame.right - frame.left, suggested.right - suggested.left);
    EXPECT_EQ(frame.bottom - frame.top, suggested.bottom - suggested.top);
}

namespace {

double Luminance(afx::COLORREF c) {
    auto channel = [](int v) {
        double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) +
           0.0722 * channel(GetBValue(c));
}

} // namespace

// A disabled field on the colour hook's light red shows its text dimmed, yet at 7 : 1 to the
// red, where Windows' own grey text reaches about 3 : 1.
TEST_F(DialogTest, DisabledTextOnTheLightRedKeepsItsContrast) {
    const afx::COLORREF red = RGB(255, 192, 192);
    m_dialog.m_brush.CreateSolidBrush(red);
    Item(test::kDisabled)->SetWindowTextW(L"190.73 MB");
    Item(test::kDisabled)->RedrawWindow();
    const test::Picture image = test::Paint(Item(test::kDisabled));
    // The darkest pixel inside the field's sunken edge is the text's ink.
    afx::COLORREF ink = red;
    for (int y = 3; y < image.height - 3; ++y) {
        for (int x = 3; x < image.width - 3; ++x) {
            ink = Luminance(image.At(x, y)) < Luminance(ink) ? image.At(x, y) : ink;
        }
    }
    const double contrast = (Luminance(red) + 0.05) / (Luminance(ink) + 0.05);
    EXPECT_GE(contrast, 7.0) << std::hex << ink;
    // Dimmed: lighter than the text of an enabled field.
    EXPECT_GT(Luminance(ink), Luminance(::GetSysColor(COLOR_WINDOWTEXT)));
}

// Controls the dialog adds come after the template's in the order of Tab, in the order they
// are made, and an added edit is named by the static added just before it.
TEST_F(DialogTest, AddedControlsFollowInTheOrderOfTab) {
    auto label = std::make_unique<afx::CStatic>();
    ASSERT_TRUE(label->Create(L"Row 2:", WS_VISIBLE,
                              m_dialog.MapDialogRect(afx::CRect{10, 130, 60, 138}), &m_dialog, 98));
    auto edit = std::make_unique<afx::CEdit>();
    ASSERT_TRUE(edit->CreateEx(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_VISIBLE | WS_TABSTOP,
                               m_dialog.MapDialogRect(afx::CRect{60, 130, 160, 144}), &m_dialog,
                               99));
    ::HWND hwnd = afx::native::H(m_dialog.GetSafeHwnd());
    ::HWND cancel = afx::native::H(Item(IDCANCEL)->GetSafeHwnd());
    EXPECT_EQ(::GetNextDlgTabItem(hwnd, cancel, FALSE), afx::native::H(edit->GetSafeHwnd()));
    EXPECT_EQ(AccessibleName(edit.get()), L"Row 2:");
}

namespace {

// The first and last rows of a picture darker than its top left pixel: a label's ink.
std::pair<int, int> InkRows(const test::Picture& image) {
    const afx::COLORREF background = image.At(0, 0);
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (Luminance(image.At(x, y)) + 0.2 < Luminance(background)) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

// A label one line of dialog units high shows its text whole, descenders and all, at the
// session's scale: its ink is that of the same label three lines high. Under Wine every window
// has the session's scale (LogPixels); the Windows suites run this at 96 and at 144 dpi.
TEST_F(DialogTest, LabelsShowTheirTextWholeAtTheSessionsScale) {
    afx::CWnd* label = Item(test::kLabel);
    label->SetWindowTextW(L"Config: gjpqy");
    const std::pair<int, int> ink = InkRows(test::Paint(label));
    ASSERT_GE(ink.first, 0);
    afx::CRect place;
    label->GetWindowRect(&place);
    test::Resize(label, place.Width(), 3 * place.Height());
    EXPECT_EQ(ink, InkRows(test::Paint(label))) << test::ScaleOf(&m_dialog);
}
