/*
 * Message-map handlers and a PreTranslateMessage override turn what reaches the dialog into short
 * strings in m_events, which tests compare in exact order. The template has to be registered
 * before a dialog can be created from its id. SetUp empties the log after creating and activating
 * the dialog, so a test starts without the events those two steps raised.
 */
#pragma once

// The dialog layer's suite: a dialog of the test's own template that writes down what reaches
// its handlers, made afresh for each test and active.

#include "DialogInput.h"
#include "platform/afx/Brush.h"
#include "platform/afx/Dialog.h"
#include "platform/afx/ResourceTables.h"
#include "platform/afx/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test {

using namespace afx;

// kEdit and kBrowse are neighbours, so the range entries in the message map cover these two
// controls alone. The values also appear in the recorded strings, such as "update 10".
inline constexpr UINT kTemplateId = 900;
inline constexpr UINT kEdit = 10;
inline constexpr UINT kBrowse = 11;
inline constexpr UINT kCheck = 12;
inline constexpr UINT kButton = 13;
inline constexpr UINT kLabel = 14;
inline constexpr UINT kDisabled = 15;

// The order matters: kDisabled comes straight after kLabel, so the label gives it its accessible
// name, and IDCANCEL is last, so controls added later follow it in the Tab order.
inline const DialogItem kItems[] = {
    {kEdit, ControlKind::Edit, 10, 10, 100, 14, WS_VISIBLE | WS_TABSTOP},
    {kBrowse, ControlKind::EditBrowse, 10, 30, 100, 14, WS_VISIBLE | WS_TABSTOP | ES_READONLY,
     BrowseMode::Folder},
    {kCheck, ControlKind::CheckBox, 10, 50, 8, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
    {kButton, ControlKind::PushButton, 10, 70, 50, 14, WS_VISIBLE | WS_TABSTOP},
    {kLabel, ControlKind::Static, 10, 90, 80, 8, WS_VISIBLE},
    {kDisabled, ControlKind::Edit, 10, 110, 100, 14, WS_VISIBLE | WS_DISABLED},
    {IDCANCEL, ControlKind::PushButton, 70, 70, 50, 14, WS_VISIBLE | WS_TABSTOP},
};
inline const DialogTemplate kTemplate = {kTemplateId, 200,           130, WS_CAPTION | WS_VSCROLL,
                                         0,           L"Layer test", 8,   kItems};

inline constexpr UINT kPosted = WM_APP + 1;

// A dialog that writes down what reaches its handlers.
class CRecordingDlg : public CDialogEx {
public:
    CRecordingDlg() : CDialogEx(kTemplateId) {}

    // With m_endInInit set before DoModal, the dialog ends here, before a modal loop has begun.
    BOOL OnInitDialog() override {
        CDialogEx::OnInitDialog();
        m_brush.CreateSolidBrush(RGB(255, 0, 0));
        if (m_endInInit) {
            EndDialog(IDOK);
        }
        return 1;
    }

    BOOL PreTranslateMessage(MSG* msg) override {
        // Only F8 is logged, so other keys a test types leave no entry here.
        if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == VK_F8) {
            m_events.push_back((msg->message == WM_KEYDOWN ? "keydown " : "keyup ") +
                               std::to_string(msg->wParam));
        } else if (msg->message == WM_MOUSEWHEEL) {
            // The wheel's turn is the signed high word of wParam. Casting to 32 signed bits before
            // the shift keeps the sign, so a notch down reads -120 and not 65416.
            m_events.push_back("wheel " +
                               std::to_string(static_cast<std::int32_t>(msg->wParam) >> 16));
        }
        // Recording does not consume the message: Escape, for one, still has to reach the base
        // class to cancel.
        return CDialogEx::PreTranslateMessage(msg);
    }

    std::vector<std::string> m_events;
    bool m_endInInit = false;
    CBrush m_brush;

protected:
    const MessageMap& GetMessageMap() const override {
        using T = CRecordingDlg;
        // An edit in kEdit logs "update 10" and then "change", while kBrowse logs only "update
        // 11", since OnEnChange names kEdit alone.
        static const MessageMap map = {
            OnEnUpdateRange<T>(kEdit, kBrowse, &T::OnUpdate),
            OnEnChange<T>(kEdit, &T::OnChangeEdit),
            OnEnKillFocusRange<T>(kEdit, kBrowse, &T::OnKillFocus),
            OnBnClicked<T>(kCheck, &T::OnCheck),
            OnWmCtlColor<T>(&T::OnCtlColor),
            OnMessage<T>(kPosted, &T::OnPosted),
            OnWmTimer<T>(&T::OnTimer),
        };
        return map;
    }
    LRESULT OnPosted(WPARAM wParam, LPARAM) {
        m_events.push_back("posted " + std::to_string(wParam));
        return 0;
    }
    void OnTimer(UINT_PTR id) { m_events.push_back("timer " + std::to_string(id)); }
    void OnUpdate(UINT id) { m_events.push_back("update " + std::to_string(id)); }
    void OnChangeEdit() { m_events.push_back("change"); }
    void OnKillFocus(UINT id) { m_events.push_back("killfocus " + std::to_string(id)); }
    void OnCheck() { m_events.push_back("clicked"); }
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
        if (control != nullptr && control->GetDlgCtrlID() == kDisabled) {
            // The dialog keeps the brush, which must outlive the painting that uses its handle.
            return m_brush;
        }
        return CDialogEx::OnCtlColor(dc, control, kind);
    }
};

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hooks::AddDialogTemplate(&kTemplate); }
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a dialog
        // that was not created.
        ASSERT_TRUE(m_dialog.Create());
        Activate(&m_dialog);
        m_dialog.m_events.clear();
    }
    CWnd* Item(UINT id) { return m_dialog.GetDlgItem(id); }

    CRecordingDlg m_dialog;
};

} // namespace test
