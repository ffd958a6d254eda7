/*
 * Identifies the class by the address of one static byte, which is the same on every call.
 */
#include "platform/afx/VisualManagerWindows.h"

namespace afx {

const void* CMFCVisualManagerWindows::RuntimeClass() {
    static const char tag = 0;
    return &tag;
}

} // namespace afx
