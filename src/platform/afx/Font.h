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

    // The half's own font (on Qt a QFont), defined by each half; for the layer.
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

} // namespace afx
