/*
 * Serves read access to the registry on Linux from the text hives of the Wine prefix. Opening a
 * key parses its hive and keeps the values in a heap object, so enumeration walks a snapshot that
 * later changes to the hive don't reach. A caller opens a key below one of the two roots,
 * enumerates from index 0 until ERROR_NO_MORE_ITEMS, and then closes the key.
 */
#include "platform/win/Registry.h"

#include "platform/win/Paths.h"
#include "platform/win/Text.h"
#include "platform/win/linux/HostFiles.h"
#include "platform/win/linux/WineHive.h"

#include <string>
#include <vector>

namespace win {

struct HKEY__ {
    const char* hiveFile = nullptr; // set for the roots only
    std::vector<RegistryValue> values;
};

namespace {

HKEY__ g_currentUser{"user.reg", {}};
HKEY__ g_localMachine{"system.reg", {}};

bool IsRoot(HKEY key) {
    return key == &g_currentUser || key == &g_localMachine;
}

} // namespace

HKEY const HKEY_CURRENT_USER = &g_currentUser;
HKEY const HKEY_LOCAL_MACHINE = &g_localMachine;

LONG RegOpenKeyW(HKEY hKey, const wchar_t* lpSubKey, HKEY* phkResult) {
    if (phkResult == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // An opened key carries no hive file, so a further key can be opened only from a root, by its
    // whole path.
    if (!IsRoot(hKey)) {
        return ERROR_INVALID_HANDLE;
    }
    std::wstring_view subKey = lpSubKey != nullptr ? lpSubKey : L"";
    auto values = ReadHiveKey(WinePrefix() + "/" + hKey->hiveFile, subKey);
    if (!values) {
        return ERROR_FILE_NOT_FOUND;
    }
    *phkResult = new HKEY__{nullptr, std::move(*values)};
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, wchar_t* lpValueName, DWORD* lpcchValueName,
                   DWORD* /*lpReserved*/, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
    if (hKey == nullptr || IsRoot(hKey)) {
        return ERROR_INVALID_HANDLE;
    }
    if (lpValueName == nullptr || lpcchValueName == nullptr ||
        (lpData != nullptr && lpcbData == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    if (dwIndex >= hKey->values.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const RegistryValue& value = hKey->values[dwIndex];
    auto nameLength = static_cast<DWORD>(Utf16Length(value.name));
    auto dataSize = static_cast<DWORD>(value.data.size());
    // The extra 1 is for the closing NUL: a name of length 4 needs a buffer of 5, though the count
    // handed back is 4.
    if (nameLength + 1 > *lpcchValueName) {
        return ERROR_MORE_DATA;
    }
    if (lpType != nullptr) {
        *lpType = value.type;
    }
    // With a null lpData the call still succeeds and reports the data size at the end.
    if (lpData != nullptr && dataSize > *lpcbData) {
        *lpcbData = dataSize;
        return ERROR_MORE_DATA;
    }
    std::copy(value.name.begin(), value.name.end(), lpValueName);
    lpValueName[value.name.size()] = L'\0';
    *lpcchValueName = nameLength;
    if (lpData != nullptr) {
        std::copy(value.data.begin(), value.data.end(), lpData);
    }
    if (lpcbData != nullptr) {
        *lpcbData = dataSize;
    }
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
    // The roots are static objects and must not reach the delete below.
    if (hKey == nullptr || IsRoot(hKey)) {
        return ERROR_INVALID_HANDLE;
    }
    delete hKey;
    return ERROR_SUCCESS;
}

} // namespace win
