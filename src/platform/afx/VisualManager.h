#pragma once

namespace afx {

// The look of the framework's controls; on Qt, Qt's own style follows the desktop's theme.
class CMFCVisualManager {
public:
    static void SetDefaultManager(const void* runtimeClass);
};

} // namespace afx
