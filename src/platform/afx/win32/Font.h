#pragma once

// A dialog's font on this half: a GDI font; for the half's own sources only.

#include "platform/afx/Font.h"
#include "platform/afx/win32/Native.h"

namespace afx {

struct CFont::Handle {
    ::HFONT font = nullptr;
    bool owned = false; // made by the layer, not by the dialog manager
    ~Handle();
};

} // namespace afx
