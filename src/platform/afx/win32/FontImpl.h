#pragma once

// A font's Win32 side: a GDI font; for the half's own sources only.

#include "platform/afx/Font.h"
#include "platform/afx/win32/Native.h"

namespace afx {

struct CFont::Impl {
    ::HFONT font = nullptr;
    bool owned = false; // made by the layer, not by the dialog manager
    ~Impl();
};

} // namespace afx
