// The taskbar object is made the same on both halves; each half carries out its methods.

#include "platform/afx/TaskbarList.h"

#include <memory>

namespace afx {

std::unique_ptr<ITaskbarList3> CreateTaskbarList() {
    return std::make_unique<ITaskbarList3>();
}

} // namespace afx
