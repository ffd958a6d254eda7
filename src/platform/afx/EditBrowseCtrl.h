#pragma once

#include "platform/afx/Edit.h"

#include <memory>
#include <string>

namespace afx {

// An edit with a browse button inside its right edge that opens a file or folder picker; the
// chosen path becomes the edit's text, with the usual notifications. From the keyboard, F4 or
// Alt+Down in the edit opens the picker, as they open a combo box's list.
class CMFCEditBrowseCtrl : public CEdit {
public:
    CMFCEditBrowseCtrl();
    ~CMFCEditBrowseCtrl() override;
    void EnableFileBrowseButton(const std::wstring& defaultExtension = L"",
                                const std::wstring& filter = L"");
    void EnableFolderBrowseButton(const std::wstring& title = L"", UINT flags = 0);
    void EnableBrowseButton(BOOL enable = 1);
    BOOL HasBrowseButton() const;
    // The name an assistive technology reads for the browse button ("Browse: Target File").
    void SetBrowseButtonName(const std::wstring& name);

    // What the browse button does (the layer's part; tests may call it).
    void OnBrowse();

private:
    void UpdateButton();
    enum class Mode { None, File, Folder } m_nMode = Mode::None;
    std::wstring m_strFilter;
    std::wstring m_strDefaultExtension;
    std::wstring m_strBrowseName;
    // The browse button and the keys that open the picker, as the half makes them.
    struct ButtonImpl;
    std::unique_ptr<ButtonImpl> m_pButton;
};

} // namespace afx
