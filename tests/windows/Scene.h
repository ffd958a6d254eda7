#pragma once

// Test scenes on Windows, written through the real API: registry values of the current user
// and environment variables. Apart from the tests so that <windows.h> and its macros stay in
// Scene.cpp.

#include <string>

namespace test {

// Writes a string value below HKEY_CURRENT_USER, making the key when missing.
bool SetUserString(const std::wstring& key, const std::wstring& name, const std::wstring& text);
// Removes a key of HKEY_CURRENT_USER with everything below it.
void DeleteUserKey(const std::wstring& key);
// Sets (or, with nullptr, removes) an environment variable of the process.
void SetEnvironment(const wchar_t* name, const wchar_t* value);

// Runs this test program once more, for the tests that `filter` selects, with one more
// environment variable; returns the process to kill, or nullptr.
void* StartThisProgram(const std::wstring& filter, const wchar_t* name, const std::wstring& value);
// Ends a process at once, as the task manager does, and waits until it is gone.
void Kill(void* process);

} // namespace test
