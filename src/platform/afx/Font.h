#pragma once

#include <memory>

namespace afx {

// A dialog's font.
class CFont {
public:
    CFont();
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // The host's font; each half of the layer defines it.
    struct Handle;
    std::unique_ptr<Handle> m_pFont;
};

} // namespace afx
