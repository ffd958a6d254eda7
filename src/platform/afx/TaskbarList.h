#pragma once

// The taskbar button's progress display of a window. The desktops that the Qt half draws on show
// no progress on a taskbar button: there a state is taken and not shown.

#include "platform/afx/AfxTypes.h"

#include <memory>

namespace afx {

enum TBPFLAG { TBPF_NOPROGRESS = 0, TBPF_INDETERMINATE = 0x1, TBPF_NORMAL = 0x2 };

class ITaskbarList3 {
public:
    win::HRESULT SetProgressState(HWND hwnd, TBPFLAG state);
};

// Creates the taskbar object.
std::unique_ptr<ITaskbarList3> CreateTaskbarList();

} // namespace afx
