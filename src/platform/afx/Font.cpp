/*
 * Defines CFont's constructor and destructor out of line, because unique_ptr needs a complete Impl
 * to delete it.
 */
#include "platform/afx/Font.h"

#include "platform/afx/QtBridge.h"

namespace afx {

CFont::CFont() = default;
CFont::~CFont() = default;

} // namespace afx
