/*
 * Forwards opening, enumerating and closing of registry keys from the program's own types to the
 * Win32 API and hands its status codes back unchanged. A key from RegOpenKeyW serves RegEnumValueW
 * and must at last go to RegCloseKey, since nothing here closes it by itself. The handles differ
 * in type only and are converted by cast.
 */
#include "platform/win/Registry.h"

#include <cstdint>

// The registry of the system itself. The roots are the API's predefined handles, defined
// before <windows.h> whose macros carry the same names.

namespace win {

HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

} // namespace win

#include "platform/win/windows/Native.h"

namespace win {

namespace {

::HKEY Native(HKEY key) {
    return reinterpret_cast<::HKEY>(key);
}

} // namespace

LONG RegOpenKeyW(HKEY hKey, const wchar_t* lpSubKey, HKEY* phkResult) {
    ::HKEY opened = nullptr;
    // KEY_READ grants reading and enumerating but no writing of values.
    LONG status = ::RegOpenKeyExW(Native(hKey), lpSubKey, 0, KEY_READ, &opened);
    // A failed open leaves null in the caller's handle, not a stale value.
    if (phkResult != nullptr) {
        *phkResult = status == ERROR_SUCCESS ? reinterpret_cast<HKEY>(opened) : nullptr;
    }
    return status;
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, wchar_t* lpValueName, DWORD* lpcchValueName,
                   DWORD* /*lpReserved*/, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    ::DWORD nameLength = lpcchValueName != nullptr ? *lpcchValueName : 0;
    ::DWORD type = 0;
    ::DWORD dataSize = lpcbData != nullptr ? *lpcbData : 0;
    // Both sizes go in as capacities and come back as lengths, the name's in characters without
    // its terminator, the data's in bytes. They are written back whatever the status, so they must
    // be set again before the next index.
    LONG status = ::RegEnumValueW(Native(hKey), dwIndex, lpValueName, &nameLength, nullptr, &type,
                                  lpData, lpcbData != nullptr ? &dataSize : nullptr);
    if (lpcchValueName != nullptr) {
        *lpcchValueName = nameLength;
    }
    if (lpType != nullptr) {
        *lpType = type;
    }
    if (lpcbData != nullptr) {
        *lpcbData = dataSize;
    }
    return status;
}

LONG RegCloseKey(HKEY hKey) {
    return ::RegCloseKey(Native(hKey));
}

} // namespace win
