#include "platform/afx/TaskbarList.h"

namespace afx {

win::HRESULT ITaskbarList3::SetProgressState(HWND /*hwnd*/, TBPFLAG /*state*/) {
    return win::S_OK;
}

} // namespace afx
