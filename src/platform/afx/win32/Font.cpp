/*
 * Deletes a font's GDI handle along with its holder, but only if the layer made it; WM_SETFONT
 * passes no ownership, so the font must outlive its use by the window.
 */
#include "platform/afx/Font.h"

#include "platform/afx/Wnd.h"
#include "platform/afx/win32/FontImpl.h"
#include "platform/afx/win32/Native.h"

namespace afx {

CFont::Impl::~Impl() {
    if (owned && font != nullptr) {
        ::DeleteObject(font);
    }
}

CFont::CFont() = default;
CFont::~CFont() = default;

void CWnd::SetFont(CFont* font, BOOL redraw) {
    if (m_hWnd != nullptr && font != nullptr && font->m_pImpl != nullptr) {
        ::SendMessageW(native::H(m_hWnd), WM_SETFONT, reinterpret_cast<WPARAM>(font->m_pImpl->font),
                       redraw);
    }
}

} // namespace afx
