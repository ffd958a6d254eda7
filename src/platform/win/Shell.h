#pragma once

// The user's folders: temporary folder and Documents.

#include "platform/win/WinTypes.h"

#include <string>

namespace win {

inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// The temporary folder ($TMPDIR, else /tmp) as a Windows path with a trailing backslash.
// Returns its length, or the size needed (with the NUL) when the buffer is too small, in
// which case nothing is written.
DWORD GetTempPathW(DWORD nBufferLength, wchar_t* lpBuffer);

// CSIDL_PERSONAL: the Documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs, else
// ~/Documents) as a Windows path without a trailing backslash, into a buffer of MAX_PATH.
// E_FAIL when that folder does not exist.
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, wchar_t* pszPath);

// Creates a new, empty file without a name (CreateUnnamedFileW) in the folder that TMP names (a
// host or a Windows path), else in the temporary folder, readable by this user alone. Returns
// its handle, open for writing (ReOpenFile reads it), or INVALID_HANDLE_VALUE when no file
// could be made.
HANDLE CreateTemporaryFile();

} // namespace win
