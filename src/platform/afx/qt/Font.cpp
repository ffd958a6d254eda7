/*
 * Defines the constructor and destructor where Impl is complete, as its unique_ptr requires.
 */
#include "platform/afx/Font.h"

#include "platform/afx/qt/FontImpl.h"

namespace afx {

CFont::CFont() : m_pImpl(std::make_unique<Impl>()) {}

CFont::~CFont() = default;

} // namespace afx
