#include "platform/afx/TaskbarList.h"

#include "platform/afx/win32/Native.h"

#include <shobjidl.h>

namespace afx {

namespace {

// The shell's taskbar object: made on first use and kept for the program's run; a failure to
// make it (no shell yet, say) is tried again at the next use.
::ITaskbarList3* g_taskbar = nullptr;

::ITaskbarList3* Taskbar() {
    if (g_taskbar == nullptr) {
        ::ITaskbarList3* made = nullptr;
        if (SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&made)))) {
            if (SUCCEEDED(made->HrInit())) {
                g_taskbar = made;
            } else {
                made->Release();
            }
        }
    }
    return g_taskbar;
}

} // namespace

void native::ReleaseTaskbar() {
    if (g_taskbar != nullptr) {
        g_taskbar->Release();
        g_taskbar = nullptr;
    }
}

win::HRESULT ITaskbarList3::SetProgressState(HWND hwnd, TBPFLAG state) {
    ::ITaskbarList3* taskbar = Taskbar();
    if (taskbar == nullptr) {
        return static_cast<win::HRESULT>(E_FAIL);
    }
    return taskbar->SetProgressState(::GetAncestor(native::H(hwnd), GA_ROOT),
                                     static_cast<::TBPFLAG>(state));
}

} // namespace afx
