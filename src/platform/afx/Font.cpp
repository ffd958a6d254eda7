/*
 * Defines these members where QFont is complete, as unique_ptr's deleter requires.
 */
#include "platform/afx/Font.h"

#include <QFont>

namespace afx {

CFont::CFont() = default;
CFont::~CFont() = default;

} // namespace afx
