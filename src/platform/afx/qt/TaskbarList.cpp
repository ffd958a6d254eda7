#include "platform/afx/TaskbarList.h"

namespace afx {

win::HRESULT ITaskbarList3::SetProgressState(HWND /*hwnd*/, TBPFLAG /*state*/) {
    return win::S_OK;
}

std::unique_ptr<ITaskbarList3> CreateTaskbarList() {
    return std::make_unique<ITaskbarList3>();
}

} // namespace afx
