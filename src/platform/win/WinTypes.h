/*
 * Gives the layer its own plain C++ versions of the Windows integer types, codes, flags and
 * structures, so that code can name them without including <windows.h>. The Windows host files
 * reinterpret pointers to these structures as pointers to the API's, so field order, widths and
 * sizes must stay exactly those of the API. Numbers travel in 32-bit halves in several structures,
 * and JoinHalves puts such a pair together.
 */
#pragma once

// The Windows API's basic types and constants, as far as the program uses them.

#include <cstdint>

namespace win {

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using LANGID = std::uint16_t;
using HRESULT = std::int32_t;
using HANDLE = void*;
using HWND = struct HWND__*;

// A 64-bit number from the two 32-bit halves in which the API hands sizes, times and file
// indexes.
constexpr std::uint64_t JoinHalves(DWORD high, DWORD low) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 0x100000002.
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

inline constexpr DWORD MAX_PATH = 260;

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_FILE_EXISTS = 80;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;

inline constexpr HRESULT S_OK = 0;
// The codes do not fit a signed 32-bit literal, so they start unsigned and are cast. The result is
// negative (0x80004005 becomes -2147467259), which is why a failure can be told by its sign.
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// These numbers also stand in hive text, as in "str(2):", and are compared with what is read
// there, so they cannot be renumbered.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// Single bits that may be set together: test them with &, not with ==.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

inline constexpr LANGID LANG_GERMAN_GERMANY = 1031;
inline constexpr LANGID LANG_ENGLISH_US = 1033;

// 100-nanosecond intervals since 1601-01-01, split in two halves.
struct FILETIME {
    // The low half comes first here, while JoinHalves takes the high half first.
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

using LONGLONG = std::int64_t;
union LARGE_INTEGER {
    LONGLONG QuadPart;
};

// All bits set, not null: a failed open must be compared with this value. It is const rather than
// constexpr because a reinterpret_cast is not allowed in a constant expression.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD DELETE = 0x00010000u;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber = 0;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD nNumberOfLinks = 0;
    DWORD nFileIndexHigh = 0;
    DWORD nFileIndexLow = 0;
};

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

} // namespace win
