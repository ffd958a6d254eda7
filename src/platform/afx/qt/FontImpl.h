#pragma once

// A font's Qt side.

#include "platform/afx/Font.h"

#include <QFont>

#include <memory>

namespace afx {

struct CFont::Impl {
    std::unique_ptr<QFont> font; // null until the font is made
};

} // namespace afx
