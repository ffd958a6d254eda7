#include "platform/win/Paths.h"

#include "platform/win/Text.h"
#include "platform/win/windows/Native.h"

#include <algorithm>

// On Windows a Windows path is the host's path: the mapping of the other host is the identity
// here, and paths cross to Qt as UTF-8.

namespace win {

std::wstring FullPathName(std::wstring_view path) {
    if (path.empty()) {
        return {};
    }
    std::wstring input(path);
    ::DWORD needed = ::GetFullPathNameW(input.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return input;
    }
    std::wstring full(needed, L'\0');
    ::DWORD length = ::GetFullPathNameW(input.c_str(), needed, full.data(), nullptr);
    full.resize(length < needed ? length : 0);
    return full;
}

std::optional<std::string> ToHostPath(std::wstring_view windowsPath) {
    if (windowsPath.empty()) {
        return std::nullopt;
    }
    return WideToUtf8(windowsPath);
}

std::wstring ToWindowsPath(const std::string& hostPath) {
    std::wstring path = Utf8ToWide(hostPath);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

} // namespace win
