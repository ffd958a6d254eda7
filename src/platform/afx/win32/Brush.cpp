/*
 * Owns one GDI brush at a time, freeing it on replacement and destruction, and reads a brush's
 * colour back from its handle.
 */
#include "platform/afx/Brush.h"

#include "platform/afx/win32/Native.h"

namespace afx {

CBrush::~CBrush() {
    DeleteObject();
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    // The old brush goes first, so a failed creation leaves none.
    DeleteObject();
    m_hBrush = reinterpret_cast<HBRUSH>(::CreateSolidBrush(color));
    return m_hBrush != nullptr;
}

void CBrush::DeleteObject() {
    if (m_hBrush != nullptr) {
        ::DeleteObject(reinterpret_cast<::HBRUSH>(m_hBrush));
        m_hBrush = nullptr;
    }
}

COLORREF CBrush::ColorOf(HBRUSH brush) {
    ::LOGBRUSH logical{};
    if (brush == nullptr ||
        ::GetObjectW(reinterpret_cast<::HBRUSH>(brush), sizeof(logical), &logical) == 0) {
        // Black too, so callers cannot tell failure from a black brush.
        return 0;
    }
    return logical.lbColor;
}

} // namespace afx
