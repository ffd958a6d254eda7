// Files that are not there until they are whole, the Windows way: a hidden file of a random
// name, marked for deletion from the moment it is made, so that the system removes it however
// the program ends; once whole it is unmarked and renamed over its final name in one step.

#include "platform/win/FileApi.h"
#include "platform/win/StandInName.h"
#include "platform/win/Text.h"
#include "platform/win/windows/Native.h"

#include <array>
#include <bcrypt.h>
#include <map>
#include <mutex>
#include <string>

namespace win {

namespace {

// Where each such file was made, until it is named.
struct Unnamed {
    std::wstring folder; // with a trailing backslash
    std::wstring hiddenPath;
    ::BY_HANDLE_FILE_INFORMATION folderId{};
};

std::mutex g_lock;
std::map<HANDLE, Unnamed> g_unnamed;

} // namespace

std::wstring native::RandomHiddenName() {
    std::array<unsigned char, 8> bytes{};
    ::BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    return Utf8ToWide(StandInName(bytes));
}

namespace {

bool SetDeleted(::HANDLE file, bool deleted) {
    ::FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, ::FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

} // namespace

HANDLE CreateUnnamedFileW(const wchar_t* folder, unsigned /*mode*/) {
    std::wstring where = folder != nullptr ? folder : L"";
    if (!where.empty() && where.back() != L'\\') {
        where += L'\\';
    }
    Unnamed unnamed;
    if (where.empty() || !native::InformationOf(where.c_str(), unnamed.folderId)) {
        return INVALID_HANDLE_VALUE;
    }
    unnamed.folder = where;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unnamed.hiddenPath = where + native::RandomHiddenName();
        // No other program may open it for writing or delete it while it is ours.
        ::HANDLE file = ::CreateFileW(
            unnamed.hiddenPath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
            nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return INVALID_HANDLE_VALUE;
        }
        if (!SetDeleted(file, true)) {
            ::CloseHandle(file);
            ::DeleteFileW(unnamed.hiddenPath.c_str());
            return INVALID_HANDLE_VALUE;
        }
        std::lock_guard lock(g_lock);
        g_unnamed.emplace(file, std::move(unnamed));
        return file;
    }
    return INVALID_HANDLE_VALUE;
}

BOOL LinkUnnamedFileW(HANDLE file, const wchar_t* path) {
    Unnamed unnamed;
    {
        std::lock_guard lock(g_lock);
        auto found = g_unnamed.find(file);
        if (found == g_unnamed.end() || path == nullptr) {
            return false;
        }
        unnamed = found->second;
    }
    std::wstring target(path);
    std::size_t slash = target.find_last_of(L'\\');
    ::BY_HANDLE_FILE_INFORMATION folderNow{};
    if (slash == std::wstring::npos || slash + 1 == target.size() ||
        !native::InformationOf(target.substr(0, slash + 1).c_str(), folderNow) ||
        folderNow.dwVolumeSerialNumber != unnamed.folderId.dwVolumeSerialNumber ||
        folderNow.nFileIndexHigh != unnamed.folderId.nFileIndexHigh ||
        folderNow.nFileIndexLow != unnamed.folderId.nFileIndexLow) {
        return false; // the folder was moved meanwhile
    }
    if (!SetDeleted(file, false)) {
        return false;
    }
    // Renamed over the final name in one step; the old file of that name stays until then.
    std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::string buffer(sizeof(::FILE_RENAME_INFO) + nameBytes, '\0');
    auto* rename = reinterpret_cast<::FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<::DWORD>(nameBytes);
    std::copy(target.begin(), target.end(), rename->FileName);
    if (!::SetFileInformationByHandle(file, ::FileRenameInfo, rename,
                                      static_cast<::DWORD>(buffer.size()))) {
        SetDeleted(file, true);
        return false;
    }
    ::FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(file, ::FileBasicInfo, &basic, sizeof basic)) {
        basic.FileAttributes &=
            ~static_cast<::DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
        if (basic.FileAttributes == 0) {
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        ::SetFileInformationByHandle(file, ::FileBasicInfo, &basic, sizeof basic);
    }
    std::lock_guard lock(g_lock);
    g_unnamed.erase(file);
    return true;
}

BOOL CloseHandle(HANDLE file) {
    {
        std::lock_guard lock(g_lock);
        g_unnamed.erase(file);
    }
    return ::CloseHandle(file);
}

} // namespace win
