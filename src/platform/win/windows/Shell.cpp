/*
 * Finds the user's temporary and Documents folders and makes hidden temporary files.
 * CreateTemporaryFile picks a folder first, then tries random names in it until one is free. The
 * caller owns the handle it returns, and closing that handle is what removes the file.
 */
#include "platform/win/Shell.h"

#include "platform/win/FileApi.h"
#include "platform/win/windows/Native.h"

#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>
#include <string>

namespace win {

DWORD GetTempPathW(DWORD nBufferLength, wchar_t* lpBuffer) {
    return ::GetTempPathW(nBufferLength, lpBuffer);
}

HRESULT SHGetFolderPathW(HWND /*hwnd*/, int csidl, HANDLE /*hToken*/, DWORD /*dwFlags*/,
                         wchar_t* pszPath) {
    // No buffer length is passed in, so pszPath must have room for MAX_PATH characters.
    if (csidl != CSIDL_PERSONAL || pszPath == nullptr) {
        return E_INVALIDARG;
    }
    wchar_t* known = nullptr;
    HRESULT result = ::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &known);
    // The text is copied before the shell's string is freed; the free runs after a failure too and
    // accepts null.
    std::wstring path = SUCCEEDED(result) && known != nullptr ? known : L"";
    ::CoTaskMemFree(known);
    // The added 1 is the terminator: with MAX_PATH at 260, a path of 259 characters fits and one
    // of 260 gives E_FAIL.
    if (path.empty() || path.size() + 1 > MAX_PATH || !PathIsDirectoryW(path.c_str())) {
        return E_FAIL;
    }
    std::copy(path.begin(), path.end(), pszPath);
    pszPath[path.size()] = L'\0';
    return S_OK;
}

HANDLE CreateTemporaryFile() {
    std::wstring folder;
    wchar_t buffer[MAX_PATH + 1] = {};
    ::DWORD length = ::GetEnvironmentVariableW(L"TMP", buffer, MAX_PATH + 1);
    // A length above MAX_PATH is the size needed, which means the buffer was not filled. A TMP
    // that is unset, too long or no directory leads to the system's own choice.
    if (length > 0 && length <= MAX_PATH && PathIsDirectoryW(buffer)) {
        folder = buffer;
    } else if (::DWORD temp = ::GetTempPathW(MAX_PATH + 1, buffer); temp > 0 && temp <= MAX_PATH) {
        folder = buffer;
    }
    if (folder.empty()) {
        return INVALID_HANDLE_VALUE;
    }
    if (folder.back() != L'\\') {
        folder += L'\\';
    }
    // Readable by this user alone, wherever TMP points; gone with its last handle.
    ::PSECURITY_DESCRIPTOR descriptor = nullptr;
    ::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1,
                                                           &descriptor, nullptr);
    ::SECURITY_ATTRIBUTES security{sizeof(::SECURITY_ATTRIBUTES), descriptor, FALSE};
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW fails rather than open an existing file, so a taken name only costs another
    // attempt. Other errors, such as a denied folder, would recur with each name and end the loop
    // at once.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        std::wstring path = folder + native::RandomHiddenName();
        file = ::CreateFileW(
            path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
            FILE_SHARE_READ | FILE_SHARE_DELETE, descriptor != nullptr ? &security : nullptr,
            CREATE_NEW,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    ::LocalFree(descriptor);
    return file;
}

} // namespace win
