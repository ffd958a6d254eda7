#pragma once

// The Linux half's own: the Wine prefix and its drives, and files by host path. What the
// program names by a Windows path reaches the host through these.

#include "platform/win/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace win {

// The prefix folder: $WINEPREFIX, else ~/.wine.
std::string WinePrefix();

// The host folder of a drive letter (resolved, without trailing slash but "/" itself), or
// nothing when the prefix maps no such drive.
std::optional<std::string> DriveRoot(wchar_t letter);

// The host path of a Windows path in its exact spelling, whether or not it exists; nothing
// for a UNC path or an unmapped drive.
std::optional<std::string> ToExactHostPath(std::wstring_view windowsPath);

// A name inside a host folder: the folder, one slash, the name.
std::string JoinHost(const std::string& base, std::string_view name);

// $HOME, else the user's home folder from the user database.
std::string HostHomeFolder();

// The effective user's login name and home folder from the user database; nothing when it
// has no entry for the user.
struct HostUser {
    std::string name;
    std::string home;
};
std::optional<HostUser> EffectiveHostUser();

// CreateUnnamedFileW on a host folder.
HANDLE CreateUnnamedHostFile(const std::string& hostFolder, unsigned mode);

// stat() of the file a Windows path names, following links. Tries the exact spelling first
// and looks the components up without regard to case only when that fails.
bool StatWindowsPath(std::wstring_view windowsPath, struct stat& st);

// stat() and open() of a file through the open folder of a walk (FolderHandleScope): the
// folder listed or asked about last, else its folder is opened and kept for the next question.
// The name is taken exactly. False or -1 when there is no walk, the path is not plain, or the
// file is not found that way; the caller then looks the path up as a whole.
bool StatInWalk(std::wstring_view windowsPath, struct stat& st);
int OpenInWalk(std::wstring_view windowsPath, int flags, std::string& hostPath);

// True for a path that FullPathName would return unchanged but for the drive letter:
// "X:\\" followed by components other than "." and ".." with single backslashes.
bool IsNormalAbsolute(std::wstring_view path);

} // namespace win
