#pragma once

// Computer and user names.

#include "platform/win/WinTypes.h"

namespace win {

enum COMPUTER_NAME_FORMAT { ComputerNameDnsFullyQualified = 3 };

// The host's fully qualified name (the canonical name of its host name). *nSize is the buffer
// capacity in characters and becomes the name's length; false when it cannot be read or
// does not fit.
BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT format, wchar_t* lpBuffer, DWORD* nSize);

// The login name of the effective user; *pcbBuffer is the capacity in characters and becomes
// the length with its NUL.
BOOL GetUserNameW(wchar_t* lpBuffer, DWORD* pcbBuffer);

} // namespace win
