#pragma once

#include "platform/afx/Wnd.h"

namespace afx {

// A push button or an automatic check box (BS_AUTOCHECKBOX); a click raises BN_CLICKED.
class CButton : public CWnd {
public:
    BOOL Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent, UINT id);
    int GetCheck() const;
    void SetCheck(int state);

    void SetWindowTextW(const std::wstring& text) override;
    std::wstring GetWindowTextW() const override;
    UINT GetCtlColorKind() const override { return CTLCOLOR_BTN; }

protected:
    bool HasOwnName() const override;
};

} // namespace afx
