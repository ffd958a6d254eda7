#pragma once

// Files by host path, for the layer's own sources: what the program names by a Windows path
// reaches the host through these.

#include "platform/win/WinTypes.h"

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace win {

// $HOME, else the user's home folder from the user database.
std::string HostHomeFolder();

// Creates a new file for writing, never an existing one and never through a link.
HANDLE CreateNewHostFile(const std::string& hostPath, unsigned mode);

// stat() of the file a Windows path names, following links. Tries the exact spelling first
// and looks the components up without regard to case only when that fails.
bool StatWindowsPath(std::wstring_view windowsPath, struct stat& st);

// stat() of a file of the folder that a walk (FolderHandleScope) listed last, through that
// folder's handle; false when there is no such walk, the path names no file of that folder,
// or the file cannot be found there.
bool StatInWalk(std::wstring_view windowsPath, struct stat& st);

} // namespace win
