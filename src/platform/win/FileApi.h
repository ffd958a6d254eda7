#pragma once

// File tests and file information on Windows paths.

#include "platform/win/WinTypes.h"

#include <string>

namespace win {

// True when the path names an existing directory; a trailing backslash is allowed and an
// empty text is no directory.
BOOL PathIsDirectoryW(const wchar_t* path);

// True when the path names an existing file or directory.
BOOL PathFileExistsW(const wchar_t* path);

// Deletes a file (not a directory).
BOOL DeleteFileW(const wchar_t* path);

// Attributes, 64-bit size and times of a file, following links.
BOOL GetFileAttributesExW(const wchar_t* path, GET_FILEEX_INFO_LEVELS level,
                          WIN32_FILE_ATTRIBUTE_DATA* data);

// A host time in seconds and nanoseconds as a FILETIME.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds);

} // namespace win
