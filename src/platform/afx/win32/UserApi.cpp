#include "platform/afx/UserApi.h"

#include "platform/afx/TestHooks.h"
#include "platform/afx/WinApp.h"
#include "platform/afx/win32/DialogImpl.h"
#include "platform/afx/win32/Native.h"

#include <cwchar>

namespace afx {

namespace {

::HCURSOR g_waitCursor = nullptr;

// The layer names its cursors by text (IDC_ARROW, IDC_WAIT); Windows by number.
bool IsWaitName(const wchar_t* name) {
    return name != nullptr && std::wcscmp(name, L"IDC_WAIT") == 0;
}

} // namespace

::HCURSOR native::WaitCursor() {
    return g_waitCursor;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    ::INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = (init != nullptr ? init->dwICC : 0) | ICC_STANDARD_CLASSES |
                     ICC_PROGRESS_CLASS | ICC_BAR_CLASSES;
    return ::InitCommonControlsEx(&controls);
}

// The framework's message box: the program's name as its caption, owned by the active window
// of the program, with the warning icon where the caller names none.
int AfxMessageBox(const std::wstring& text, UINT type) {
    std::wstring caption = AfxGetAppName();
    if (std::optional<int> answer = hooks::TakeMessageBoxAnswer()) {
        hooks::ShownMessages().push_back({text, caption, type});
        return *answer;
    }
    ::UINT style = type;
    if ((style & MB_ICONMASK) == 0) {
        style |= MB_ICONEXCLAMATION;
    }
    ::HWND owner = ::GetActiveWindow();
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), style);
}

HCURSOR LoadCursorW(void* /*instance*/, const wchar_t* name) {
    return reinterpret_cast<HCURSOR>(
        ::LoadCursorW(nullptr, IsWaitName(name) ? IDC_WAIT : IDC_ARROW));
}

// The wait cursor stays over every window of the program (WM_SETCURSOR) until the arrow is set.
HCURSOR SetCursor(HCURSOR cursor) {
    auto* native = reinterpret_cast<::HCURSOR>(cursor);
    ::HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
    g_waitCursor = native == wait ? wait : nullptr;
    return reinterpret_cast<HCURSOR>(::SetCursor(native));
}

HICON LoadIconW(UINT id) {
    return reinterpret_cast<HICON>(::LoadImageW(native::Instance(), MAKEINTRESOURCEW(id),
                                                IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

// Delivers what is queued for the thread (or for `hwnd` alone), as the framework's loop does,
// and reports the queue empty.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
    ::MSG queued{};
    while (::PeekMessageW(&queued, native::H(hwnd), filterMin, filterMax, remove | PM_REMOVE)) {
        if (queued.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(queued.wParam));
            break;
        }
        CDialogEx::Impl::Route(queued);
    }
    if (msg != nullptr) {
        *msg = MSG{};
    }
    return 0;
}

// Posted to the window's queue; false when the window is gone, as Windows drops the message.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window != nullptr && ::PostMessageW(native::H(window), message, wParam, lParam);
}

} // namespace afx
