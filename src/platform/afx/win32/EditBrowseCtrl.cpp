#include "platform/afx/EditBrowseCtrl.h"

#include "platform/afx/TestHooks.h"
#include "platform/afx/win32/Native.h"
#include "platform/afx/win32/Pickers.h"

#include <algorithm>

namespace afx {

namespace {

constexpr ::UINT_PTR kBrowseSubclass = 0x7A42;

// The browse button's width: that of a scroll bar's arrow and a little, at the edit's scale.
int ButtonWidth(::HWND edit) {
    ::UINT dpi = ::GetDpiForWindow(edit);
    dpi = dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
    return ::GetSystemMetricsForDpi(SM_CXVSCROLL, dpi) + ::MulDiv(4, static_cast<int>(dpi), 96);
}

// The button's place in window coordinates (the edit's non-client area, right of its client).
::RECT ButtonRect(::HWND edit) {
    ::RECT window{};
    ::RECT client{};
    ::GetWindowRect(edit, &window);
    ::GetClientRect(edit, &client);
    ::MapWindowPoints(edit, nullptr, reinterpret_cast<::POINT*>(&client), 2);
    ::OffsetRect(&client, -window.left, -window.top);
    return ::RECT{client.right, client.top, client.right + ButtonWidth(edit), client.bottom};
}

void PaintButton(::HWND edit) {
    ::HDC dc = ::GetWindowDC(edit);
    ::RECT button = ButtonRect(edit);
    const bool enabled = ::IsWindowEnabled(edit) != FALSE;
    ::DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH | (enabled ? 0 : DFCS_INACTIVE));
    ::HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<::HFONT>(::SendMessageW(edit, WM_GETFONT, 0, 0)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    ::DrawTextW(dc, L"...", 3, &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, previous);
    ::ReleaseDC(edit, dc);
}

} // namespace

// The button lives in the edit's non-client area: the edit's client is narrowed by the
// button's width, and the button is drawn and clicked there; F4 and Alt+Down open the picker
// as they open a combo box's list.
static ::LRESULT CALLBACK BrowseProc(::HWND edit, ::UINT message, ::WPARAM wParam, ::LPARAM lParam,
                                     ::UINT_PTR /*id*/, ::DWORD_PTR data) {
    auto* self = reinterpret_cast<CMFCEditBrowseCtrl*>(data);
    switch (message) {
    case WM_NCCALCSIZE: {
        ::LRESULT result = ::DefSubclassProc(edit, message, wParam, lParam);
        ::RECT* client = wParam != FALSE ? &reinterpret_cast<::NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                                         : reinterpret_cast<::RECT*>(lParam);
        client->right = std::max(client->left, client->right - ButtonWidth(edit));
        return result;
    }
    case WM_NCPAINT:
        ::DefSubclassProc(edit, message, wParam, lParam);
        PaintButton(edit);
        return 0;
    case WM_NCHITTEST: {
        ::POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::RECT window{};
        ::GetWindowRect(edit, &window);
        ::RECT button = ButtonRect(edit);
        ::OffsetRect(&button, window.left, window.top);
        if (::PtInRect(&button, at)) {
            return HTBORDER;
        }
        break;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTBORDER && ::IsWindowEnabled(edit)) {
            ::SetFocus(edit);
            self->OnBrowse();
            return 0;
        }
        break;
    case WM_ENABLE:
        ::RedrawWindow(edit, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        break;
    case WM_KEYDOWN:
        if (wParam == VK_F4 && ::GetKeyState(VK_MENU) >= 0 && ::GetKeyState(VK_CONTROL) >= 0 &&
            ::GetKeyState(VK_SHIFT) >= 0) {
            self->OnBrowse();
            return 0;
        }
        break;
    case WM_SYSKEYDOWN:
        if (wParam == VK_DOWN && (lParam & (1 << 29)) != 0) {
            self->OnBrowse();
            return 0;
        }
        break;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(edit, &BrowseProc, kBrowseSubclass);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

// The button needs no object of its own: the edit's subclass draws and clicks it.
struct CMFCEditBrowseCtrl::ButtonImpl {};

CMFCEditBrowseCtrl::CMFCEditBrowseCtrl() = default;

CMFCEditBrowseCtrl::~CMFCEditBrowseCtrl() {
    EnableBrowseButton(0);
}

BOOL CMFCEditBrowseCtrl::HasBrowseButton() const {
    return m_nMode != Mode::None && GetSafeHwnd() != nullptr;
}

void CMFCEditBrowseCtrl::UpdateButton() {
    ::HWND edit = native::H(GetSafeHwnd());
    if (edit == nullptr || !::IsWindow(edit)) {
        return;
    }
    if (m_nMode == Mode::None) {
        ::RemoveWindowSubclass(edit, &BrowseProc, kBrowseSubclass);
    } else {
        ::SetWindowSubclass(edit, &BrowseProc, kBrowseSubclass,
                            reinterpret_cast<::DWORD_PTR>(this));
    }
    // The non-client area is measured again, with or without the button.
    ::SetWindowPos(edit, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The button is no window of its own: screen readers read its name as the field's
// description, beside the field's own name.
void CMFCEditBrowseCtrl::SetBrowseButtonName(const std::wstring& name) {
    m_strBrowseName = name;
    native::Annotate(native::H(GetSafeHwnd()), false, name);
}

void CMFCEditBrowseCtrl::OnBrowse() {
    ::HWND edit = native::H(GetSafeHwnd());
    if (edit == nullptr || m_nMode == Mode::None) {
        return;
    }
    std::wstring current = GetWindowTextW();
    std::optional<std::wstring> chosen;
    if (std::optional<std::optional<std::wstring>> queued = hooks::TakePickerAnswer()) {
        chosen = *queued;
    } else {
        ::HWND owner = ::GetAncestor(edit, GA_ROOT);
        chosen = m_nMode == Mode::Folder
                     ? native::PickFolder(owner, current)
                     : native::PickFileToSave(owner, current, m_strFilter, m_strDefaultExtension);
    }
    if (chosen && *chosen != current) {
        SetWindowTextW(*chosen);
    }
}

} // namespace afx
