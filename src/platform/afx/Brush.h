#pragma once

#include "platform/afx/AfxTypes.h"

namespace afx {

// A solid brush, as the colour hook returns one for a control's background.
class CBrush {
public:
    CBrush() = default;
    ~CBrush();
    CBrush(const CBrush&) = delete;
    CBrush& operator=(const CBrush&) = delete;
    BOOL CreateSolidBrush(COLORREF color);
    void DeleteObject();
    operator HBRUSH() const { return m_hBrush; }
    static COLORREF ColorOf(HBRUSH brush);

private:
    HBRUSH m_hBrush = nullptr;
};

} // namespace afx
