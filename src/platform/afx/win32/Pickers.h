#pragma once

// The shell's file and folder pickers; for the half's own sources only.

#include "platform/afx/win32/Native.h"

#include <optional>
#include <string>

namespace afx::native {

// A folder picked with IFileOpenDialog (FOS_PICKFOLDERS), opened at `start`; nothing when
// cancelled.
std::optional<std::wstring> PickFolder(::HWND owner, const std::wstring& start);
// A file to write, picked with IFileSaveDialog: `filter` in the framework's form ("ZIP
// files|*.zip||"), `defaultExtension` added to a name without one; no question about
// overwriting (the program asks itself).
std::optional<std::wstring> PickFileToSave(::HWND owner, const std::wstring& start,
                                           const std::wstring& filter,
                                           const std::wstring& defaultExtension);

} // namespace afx::native
