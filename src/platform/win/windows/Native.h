#pragma once

// What the Windows host files share: <windows.h> and the conversions between the layer's
// types and the API's. Included last in those files, after the layer's own headers, so that
// the API's macros never meet a declaration of the layer.

#include "platform/win/WinTypes.h"

#include <string>
#include <windows.h>

namespace win::native {

// The layer's structures have the API's layout; only their C++ types differ.
template <typename To, typename From>
To* As(From* from) {
    static_assert(sizeof(To) == sizeof(From));
    return reinterpret_cast<To*>(from);
}

// What the file or folder a path names (following links) is: attributes, size, times and its
// identity (volume serial number, file index). False when it cannot be opened.
bool InformationOf(const wchar_t* path, ::BY_HANDLE_FILE_INFORMATION& info);

// ".~" and 16 random hexadecimal digits, ".tmp": a hidden name that another user can neither
// guess nor block.
std::wstring RandomHiddenName();

} // namespace win::native
