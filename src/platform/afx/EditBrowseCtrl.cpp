// Choosing the kind of browse button is the same on both halves; each half draws and runs the
// button.

#include "platform/afx/EditBrowseCtrl.h"

#include <string>

namespace afx {

void CMFCEditBrowseCtrl::EnableFileBrowseButton(const std::wstring& defaultExtension,
                                                const std::wstring& filter) {
    m_nMode = Mode::File;
    m_strDefaultExtension = defaultExtension;
    m_strFilter = filter;
    UpdateButton();
}

void CMFCEditBrowseCtrl::EnableFolderBrowseButton(const std::wstring& /*title*/, UINT /*flags*/) {
    m_nMode = Mode::Folder;
    UpdateButton();
}

// Enabling keeps the current mode, so it shows nothing while the mode is None. Disabling forgets
// the mode, and a later file or folder call is needed to bring the button back.
void CMFCEditBrowseCtrl::EnableBrowseButton(BOOL enable) {
    if (!enable) {
        m_nMode = Mode::None;
    }
    UpdateButton();
}

} // namespace afx
