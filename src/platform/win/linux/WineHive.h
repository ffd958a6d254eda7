#pragma once

// Reads one key of a registry hive in Wine's text format ("WINE REGISTRY Version 2").

#include "platform/win/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

struct RegistryValue {
    std::wstring name; // empty for the default value "@"
    DWORD type = REG_NONE;
    std::vector<BYTE> data; // as Windows holds it: strings in UTF-16LE with their final NUL
};

// The values of one key, in Wine's enumeration order (names folded to lower case, UTF-16
// order, the default value first); nothing when the hive holds no such key. Key names compare
// without regard to case; a key that only has sub-keys exists with no values. A damaged line
// is skipped; text that is not a hive holds no key.
std::optional<std::vector<RegistryValue>> ParseHiveKey(std::string_view hive,
                                                       std::wstring_view keyPath);

// The same for a hive file; a file that is missing or unreadable holds no key.
std::optional<std::vector<RegistryValue>> ReadHiveKey(const std::string& hivePath,
                                                      std::wstring_view keyPath);

} // namespace win
