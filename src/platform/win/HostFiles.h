#pragma once

// Files by host path, for the layer's own sources: what the program names by a Windows path
// reaches the host through these.

#include "platform/win/WinTypes.h"

#include <string>

namespace win {

// Creates a new file for writing, never an existing one and never through a link.
HANDLE CreateNewHostFile(const std::string& hostPath, unsigned mode);

} // namespace win
