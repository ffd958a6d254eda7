#include "platform/win/FileApi.h"

#include "platform/win/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr long long kEpochDifference = 11644473600LL;

} // namespace

FILETIME FileTimeFromUnix(long long seconds, long nanoseconds) {
    auto ticks = static_cast<unsigned long long>((seconds + kEpochDifference) * 10000000LL +
                                                 nanoseconds / 100);
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

BOOL PathIsDirectoryW(const wchar_t* path) {
    struct stat st {};
    return path != nullptr && *path != L'\0' && StatWindowsPath(path, st) && S_ISDIR(st.st_mode);
}

BOOL PathFileExistsW(const wchar_t* path) {
    struct stat st {};
    return path != nullptr && *path != L'\0' && StatWindowsPath(path, st);
}

BOOL DeleteFileW(const wchar_t* path) {
    if (path == nullptr || *path == L'\0') {
        return false;
    }
    std::optional<std::string> host = ToHostPath(path);
    struct stat st {};
    if (!host || lstat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return false;
    }
    return unlink(host->c_str()) == 0;
}

BOOL GetFileAttributesExW(const wchar_t* path, GET_FILEEX_INFO_LEVELS level,
                          WIN32_FILE_ATTRIBUTE_DATA* data) {
    struct stat st {};
    if (level != GetFileExInfoStandard || data == nullptr || path == nullptr || *path == L'\0' ||
        !StatWindowsPath(path, st)) {
        return false;
    }
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Read-only means that nobody has a write bit: mode 0444 counts, 0644 does not, whoever is
    // asking.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    // For a folder st_size is the file system's own figure, so 0 is reported.
    auto size = static_cast<unsigned long long>(S_ISDIR(st.st_mode) ? 0 : st.st_size);
    data->dwFileAttributes = attributes;
    data->ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    data->ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data->ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    return true;
}

} // namespace win
