#include "Scene.h"

#include <windows.h>

namespace test {

bool SetUserString(const std::wstring& key, const std::wstring& name, const std::wstring& text) {
    HKEY created = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                          &created, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    LONG status = ::RegSetValueExW(created, name.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(text.c_str()),
                                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(created);
    return status == ERROR_SUCCESS;
}

void DeleteUserKey(const std::wstring& key) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
}

void SetEnvironment(const wchar_t* name, const wchar_t* value) {
    ::SetEnvironmentVariableW(name, value);
}

} // namespace test
