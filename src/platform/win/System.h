#pragma once

// Computer and user names, the processors the program may run on.

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace win {

enum COMPUTER_NAME_FORMAT { ComputerNameDnsFullyQualified = 3 };

// The host's fully qualified name (the canonical name of its host name). *nSize is the buffer
// capacity in characters and becomes the name's length; false when it cannot be read or
// does not fit.
BOOL GetComputerNameExW(COMPUTER_NAME_FORMAT format, wchar_t* lpBuffer, DWORD* nSize);

// The login name of the effective user; *pcbBuffer is the capacity in characters and becomes
// the length with its NUL.
BOOL GetUserNameW(wchar_t* lpBuffer, DWORD* pcbBuffer);

using DWORD_PTR = std::uintptr_t;

// The program's own process; the only process that GetProcessAffinityMask is asked about.
HANDLE GetCurrentProcess();

// The processors the process may run on (one bit each, the first 64) and those of the system.
BOOL GetProcessAffinityMask(HANDLE hProcess, DWORD_PTR* lpProcessAffinityMask,
                            DWORD_PTR* lpSystemAffinityMask);

// The processors of every group (ALL_PROCESSOR_GROUPS, the only group asked about), past the
// 64 that a mask holds; on Linux those that the process may run on.
inline constexpr WORD ALL_PROCESSOR_GROUPS = 0xFFFF;
DWORD GetActiveProcessorCount(WORD GroupNumber);

} // namespace win
