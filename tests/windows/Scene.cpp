/*
 * Prepares what tests on Windows need around them: registry strings and keys of the current user,
 * environment variables, and a second run of this test program that can be killed.
 */
#include "Scene.h"

#include <windows.h>

namespace test {

bool SetUserString(const std::wstring& key, const std::wstring& name, const std::wstring& text) {
    HKEY created = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                          &created, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The size counts bytes including the NUL: "abc" takes (3 + 1) * 2 = 8.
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

// The child inherits the variable, so it is set before the start and removed afterwards. Returns
// null on failure; otherwise the caller owns the handle, which Kill closes.
void* StartThisProgram(const std::wstring& filter, const wchar_t* name, const std::wstring& value) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + filter;
    ::SetEnvironmentVariableW(name, value.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets a modifiable buffer.
    BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                    nullptr, &startup, &process);
    ::SetEnvironmentVariableW(name, nullptr);
    if (!started) {
        return nullptr;
    }
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

// Termination is asynchronous, hence the wait.
void Kill(void* process) {
    ::TerminateProcess(process, 9);
    ::WaitForSingleObject(process, INFINITE);
    ::CloseHandle(process);
}

} // namespace test
