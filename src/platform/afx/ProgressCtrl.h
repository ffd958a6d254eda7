#pragma once

#include "platform/afx/Wnd.h"

namespace afx {

// A progress bar without a text of its own.
class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
    void SetRange32(int lower, int upper);
    int SetPos(int pos);
};

} // namespace afx
