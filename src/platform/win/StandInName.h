#pragma once

// The name of a stand-in for a file without a name (CreateUnnamedFileW), where the file system
// cannot make such a file.

#include <array>
#include <string>
#include <string_view>

namespace win {

// ".~", the 16 hexadecimal digits of `random`, ".tmp": hidden, of a fixed short length whatever
// the final name is, and random, so that another user can neither block it nor guess it.
std::string StandInName(const std::array<unsigned char, 8>& random);

// Whether the last element of a path, a host path or a Windows one, is such a name.
bool IsStandInName(std::string_view path);
bool IsStandInName(std::wstring_view path);

} // namespace win
