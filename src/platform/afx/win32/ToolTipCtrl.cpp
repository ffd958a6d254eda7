/*
 * Gives a dialog one system tooltip window and registers controls with it as tools. Create stores
 * the tooltip's handle as a property of the dialog, and the other methods look it up there through
 * m_pParent, so Create has to succeed before AddTool can. Texts are kept in m_mapTexts, from which
 * Apply registers or updates a tool. The tooltip starts deactivated and shows nothing until
 * Activate turns it on.
 */
#include "platform/afx/ToolTipCtrl.h"

#include "platform/afx/win32/Native.h"

namespace afx {

namespace {

// The dialog's tooltip window, as a property of the dialog.
constexpr const wchar_t* kToolTipProperty = L"afxToolTip";
// Whether it shows its texts (TTM_ACTIVATE), which the tooltip does not tell.
constexpr const wchar_t* kActiveProperty = L"afxToolTipActive";

::HWND ToolTipOf(CWnd* parent) {
    ::HWND dialog = parent != nullptr ? native::H(parent->GetSafeHwnd()) : nullptr;
    return dialog != nullptr ? static_cast<::HWND>(::GetPropW(dialog, kToolTipProperty)) : nullptr;
}

::TTTOOLINFOW ToolOf(::HWND dialog, ::HWND control) {
    ::TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    // With TTF_IDISHWND the id is the control's own handle; hwnd and uId together identify the
    // tool, so both must be the same at each call for the lookup in Apply to find it.
    tool.uId = reinterpret_cast<::UINT_PTR>(control);
    return tool;
}

} // namespace

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    ::HWND dialog = parent != nullptr ? native::H(parent->GetSafeHwnd()) : nullptr;
    if (dialog == nullptr) {
        return 0;
    }
    m_pParent = parent;
    ::HWND tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX | style, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                   native::Instance(), nullptr);
    if (tip == nullptr) {
        return 0;
    }
    // Texts of several lines keep their line breaks.
    ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0,
                   ::MulDiv(480, static_cast<int>(::GetDpiForWindow(dialog)), 96));
    ::SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
    ::SetPropW(dialog, kToolTipProperty, tip);
    return 1;
}

BOOL CToolTipCtrl::AddTool(CWnd* control, const std::wstring& text) {
    ::HWND tip = ToolTipOf(m_pParent);
    if (tip == nullptr || control == nullptr || control->GetSafeHwnd() == nullptr) {
        return 0;
    }
    // The map is keyed by the control's object, not its window; a second call for the same control
    // replaces its text, and Apply then updates the existing tool.
    m_mapTexts[control] = text;
    Apply(control);
    return 1;
}

void CToolTipCtrl::Apply(CWnd* control) const {
    ::HWND tip = ToolTipOf(m_pParent);
    auto it = m_mapTexts.find(control);
    if (tip == nullptr || it == m_mapTexts.end()) {
        return;
    }
    ::TTTOOLINFOW tool =
        ToolOf(native::H(m_pParent->GetSafeHwnd()), native::H(control->GetSafeHwnd()));
    ::TTTOOLINFOW known = tool;
    // The query writes into its argument, so it runs on a copy and leaves tool as built. Adding a
    // tool that is already registered would give the control a second entry.
    const bool registered =
        ::SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<::LPARAM>(&known)) != FALSE;
    // A control shows the text most recently registered for it.
    tool.lpszText = const_cast<wchar_t*>(it->second.c_str());
    ::SendMessageW(tip, registered ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
                   reinterpret_cast<::LPARAM>(&tool));
}

void CToolTipCtrl::Activate(BOOL activate) {
    m_bActive = activate != 0;
    if (::HWND tip = ToolTipOf(m_pParent)) {
        ::SendMessageW(tip, TTM_ACTIVATE, activate, 0);
        ::HWND dialog = native::H(m_pParent->GetSafeHwnd());
        // The property's presence is the flag, with the tooltip's handle as a handy non-null
        // value; it lets code that has only the dialog's window tell whether tips are on.
        if (m_bActive) {
            ::SetPropW(dialog, kActiveProperty, tip);
        } else {
            ::RemovePropW(dialog, kActiveProperty);
        }
    }
}

// The tooltip watches its tools' mouse messages itself (TTF_SUBCLASS).
void CToolTipCtrl::RelayEvent(MSG* /*msg*/) {}

} // namespace afx
