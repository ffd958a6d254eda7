#include "platform/afx/VisualManager.h"

namespace afx {

void CMFCVisualManager::SetDefaultManager(const void* /*runtimeClass*/) {
    // Common Controls 6 (the program's manifest) draw the system's own look.
}

} // namespace afx
