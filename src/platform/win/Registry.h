#pragma once

// The registry, read from the prefix's hives: HKEY_CURRENT_USER from user.reg and
// HKEY_LOCAL_MACHINE from system.reg. Read only.

#include "platform/win/WinTypes.h"

namespace win {

struct HKEY__;
using HKEY = HKEY__*;

extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;

inline constexpr LONG ERROR_INVALID_PARAMETER = 87;

// Opens a key below a root; ERROR_FILE_NOT_FOUND when the hive has no such key.
LONG RegOpenKeyW(HKEY hKey, const wchar_t* lpSubKey, HKEY* phkResult);

// Value number dwIndex of an open key. *lpcchValueName is the name capacity in characters
// (UTF-16 units, with the final NUL) and becomes the name's length; *lpcbData is the data
// capacity in bytes and becomes the data's size. String data is UTF-16LE with its final NUL.
// ERROR_MORE_DATA when the name or the data does not fit, ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, wchar_t* lpValueName, DWORD* lpcchValueName,
                   DWORD* lpReserved, DWORD* lpType, BYTE* lpData, DWORD* lpcbData);

LONG RegCloseKey(HKEY hKey);

} // namespace win
