#pragma once

// The taskbar button's progress display of a window.

#include "platform/afx/AfxTypes.h"

#include <utility>
#include <vector>

namespace afx {

enum TBPFLAG { TBPF_NOPROGRESS = 0, TBPF_INDETERMINATE = 0x1, TBPF_NORMAL = 0x2 };

class ITaskbarList3 {
public:
    win::HRESULT SetProgressState(HWND hwnd, TBPFLAG state);
    TBPFLAG GetProgressState(HWND hwnd) const;

private:
    std::vector<std::pair<HWND, TBPFLAG>> m_lstStates;
};

// Creates the taskbar object; fails (nullptr) where the desktop has no such display.
ITaskbarList3* CreateTaskbarList();

} // namespace afx
