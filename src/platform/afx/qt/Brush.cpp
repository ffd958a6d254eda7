/*
 * A brush is a heap object holding one colour; CBrush owns it and replaces it on each create, and
 * null reads as 0.
 */
#include "platform/afx/Brush.h"

namespace afx {

struct HBRUSH__ {
    COLORREF color;
};

CBrush::~CBrush() {
    DeleteObject();
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    DeleteObject();
    m_hBrush = new HBRUSH__{color};
    return 1;
}

void CBrush::DeleteObject() {
    delete m_hBrush;
    m_hBrush = nullptr;
}

COLORREF CBrush::ColorOf(HBRUSH brush) {
    return brush != nullptr ? brush->color : 0;
}

} // namespace afx
