#include "platform/afx/VisualManager.h"

namespace afx {

void CMFCVisualManager::SetDefaultManager(const void* /*runtimeClass*/) {
    // Qt's own style follows the desktop's theme.
}

} // namespace afx
