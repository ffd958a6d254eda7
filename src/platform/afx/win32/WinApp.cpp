#include "platform/afx/WinApp.h"

#include "platform/afx/win32/Native.h"

#include <objbase.h>

namespace afx {

// The program's start: the thread is a single-threaded apartment (the shell's pickers and the
// taskbar object need one), then the application object runs.
int AfxWinMain(int /*argc*/, char** /*argv*/, CWinApp& app) {
    const bool com =
        SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    if (app.InitInstance()) {
        ::MSG msg{};
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    int status = app.ExitInstance();
    native::ReleaseTaskbar();
    if (com) {
        ::CoUninitialize();
    }
    return status;
}

std::wstring AfxGetAppName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        ::DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<::DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    auto dot = name.find_last_of(L'.');
    return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace afx
