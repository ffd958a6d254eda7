#pragma once

namespace afx {

// The visual manager of the Windows look, named by its runtime class.
class CMFCVisualManagerWindows {
public:
    static const void* RuntimeClass();
};

} // namespace afx
