// The dialog layer's cases that only its Win32 half shows: the dialog is Windows' own, made
// from the template in memory, with the system's controls, the shell's dialog font, the names
// Windows gives controls for screen readers, and the keys that open a browse field's picker.

#include "DialogFixture.h"
#include "DialogInput.h"
#include "platform/afx/Dialog.h"
#include "platform/afx/EditBrowseCtrl.h"
#include "platform/afx/TestHooks.h"
#include "platform/afx/win32/Native.h"

#include <gtest/gtest.h>

#include <string>

using test::DialogTest;

namespace {

std::wstring ClassOf(afx::CWnd* control) {
    wchar_t name[64] = {};
    ::GetClassNameW(afx::native::H(control->GetSafeHwnd()), name, 64);
    return name;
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
    EXPECT_EQ(test::AccessibleName(Item(test::kEdit)), L"Row 3: Directory");
}

// An edit without a name of its own is named by the static before it, as Windows names it.
TEST_F(DialogTest, AnEditIsNamedByTheStaticBeforeIt) {
    Item(test::kLabel)->SetWindowTextW(L"Target File:");
    EXPECT_EQ(test::AccessibleName(Item(test::kDisabled)), L"Target File:");
}
