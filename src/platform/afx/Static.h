#pragma once

#include "platform/afx/Wnd.h"

namespace afx {

// A static text. Its paints are held within a frame of the last one, so that a status line set
// for every file costs no more than the screen shows (on Qt; Windows paints a static as often as
// the screen shows).
class CStatic : public CWnd {
public:
    BOOL Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent, UINT id);

    void SetWindowTextW(const std::wstring& text) override;
    std::wstring GetWindowTextW() const override;
    void MoveWindow(const CRect& rect, BOOL repaint = 1) override;

protected:
    bool HasOwnName() const override { return true; }
};

} // namespace afx
