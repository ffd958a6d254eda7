#pragma once

#include <memory>

class QFont;

namespace afx {

// A dialog's font.
class CFont {
public:
    CFont();
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    std::unique_ptr<QFont> m_pFont;
};

} // namespace afx
