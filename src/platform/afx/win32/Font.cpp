#include "platform/afx/Font.h"

#include "platform/afx/Wnd.h"
#include "platform/afx/win32/Font.h"
#include "platform/afx/win32/Native.h"

namespace afx {

CFont::Handle::~Handle() {
    if (owned && font != nullptr) {
        ::DeleteObject(font);
    }
}

CFont::CFont() = default;
CFont::~CFont() = default;

void CWnd::SetFont(CFont* font, BOOL redraw) {
    if (m_hWnd != nullptr && font != nullptr && font->m_pFont != nullptr) {
        ::SendMessageW(native::H(m_hWnd), WM_SETFONT, reinterpret_cast<WPARAM>(font->m_pFont->font),
                       redraw);
    }
}

} // namespace afx
