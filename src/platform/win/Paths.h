#pragma once

// Windows paths and the host's. On Linux they are mapped the way Wine maps them: every drive
// letter is a link in the prefix's dosdevices folder, Z: stands for / when no drive maps it, and
// a path component that does not exist under its exact name is looked up without regard to
// case. On Windows the two are one.

#include <optional>
#include <string>
#include <string_view>

namespace win {

// GetFullPathNameW's normalisation: '/' becomes '\', the path is made absolute against the
// current directory, "." and ".." are resolved, repeated separators fold, wildcards and a
// trailing backslash stay. An empty path gives an empty result.
std::wstring FullPathName(std::wstring_view path);

// The host path that a Windows path names. Components that do not exist under their exact
// name are looked up without regard to case; a component that cannot be found stays as
// written. Nothing for a UNC path, an unmapped drive or an empty path.
std::optional<std::string> ToHostPath(std::wstring_view windowsPath);

// The Windows path of a host path: the drive whose folder is the deepest prefix of the path,
// compared after resolving links.
std::wstring ToWindowsPath(const std::string& hostPath);

} // namespace win
