#include "platform/afx/TaskbarList.h"

#include "platform/afx/TestHooks.h"

namespace afx {

win::HRESULT ITaskbarList3::SetProgressState(HWND hwnd, TBPFLAG state) {
    for (auto& entry : m_lstStates) {
        if (entry.first == hwnd) {
            entry.second = state;
            return win::S_OK;
        }
    }
    m_lstStates.emplace_back(hwnd, state);
    return win::S_OK;
}

TBPFLAG ITaskbarList3::GetProgressState(HWND hwnd) const {
    for (const auto& entry : m_lstStates) {
        if (entry.first == hwnd) {
            return entry.second;
        }
    }
    return TBPF_NOPROGRESS;
}

ITaskbarList3* CreateTaskbarList() {
    return hooks::IsTaskbarAvailable() ? new ITaskbarList3 : nullptr;
}

} // namespace afx
