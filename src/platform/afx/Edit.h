#pragma once

#include "platform/afx/Wnd.h"

namespace afx {

// A single-line edit. A change of its text, by the user or through SetWindowTextW, raises
// EN_UPDATE and EN_CHANGE; losing the focus raises EN_KILLFOCUS.
class CEdit : public CWnd {
public:
    // Creates an edit (class "EDIT") with extended and plain styles.
    BOOL CreateEx(DWORD exStyle, const wchar_t* className, const std::wstring& text, DWORD style,
                  const CRect& rect, CWnd* parent, UINT id);

    void SetWindowTextW(const std::wstring& text) override;
    std::wstring GetWindowTextW() const override;
    // Read-only and disabled edits ask the colour hook as statics do.
    UINT GetCtlColorKind() const override;
    void OnFocusLost() override;
};

} // namespace afx
