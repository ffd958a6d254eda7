/*
 * Finds the temporary and documents folders from the environment and the user's XDG settings and
 * hands them out as Windows paths. Both path functions fill the caller's buffer through CopyOut,
 * whose result tells whether the text fitted. The temporary file needs no Windows path and is made
 * straight in a host folder.
 */
#include "platform/win/Shell.h"

#include "platform/win/FileApi.h"
#include "platform/win/Paths.h"
#include "platform/win/Text.h"
#include "platform/win/linux/HostFiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// XDG_DOCUMENTS_DIR="$HOME/Documents" from the user-dirs file, with $HOME expanded.
std::string DocumentsFolder() {
    std::string home = HostHomeFolder();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string config =
        configHome != nullptr && *configHome != '\0' ? std::string(configHome) : home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    // The first entry that gives an absolute path wins. A missing file ends the loop at once and
    // leads to the fallback below.
    while (std::getline(dirs, line)) {
        std::string_view key = "XDG_DOCUMENTS_DIR=";
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        std::string value = line.substr(start + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (value.starts_with("$HOME")) {
            // 5 is the length of $HOME: with the home /home/u, $HOME/Texts becomes /home/u/Texts.
            value = home + value.substr(5);
        }
        if (!value.empty() && value[0] == '/') {
            return value;
        }
    }
    return home + "/Documents";
}

DWORD CopyOut(const std::wstring& text, DWORD capacity, wchar_t* buffer) {
    auto length = static_cast<DWORD>(text.size());
    // Success returns the length without the NUL, failure the size needed with it. A text of 4
    // characters returns 4 at a capacity of 5, but 5 at a capacity of 4.
    if (buffer == nullptr || length + 1 > capacity) {
        return length + 1;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[length] = L'\0';
    return length;
}

} // namespace

DWORD GetTempPathW(DWORD nBufferLength, wchar_t* lpBuffer) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::wstring path =
        ToWindowsPath(tmpdir != nullptr && *tmpdir != '\0' ? std::string(tmpdir) : "/tmp");
    if (path.back() != L'\\') {
        path.push_back(L'\\');
    }
    return CopyOut(path, nBufferLength, lpBuffer);
}

HRESULT SHGetFolderPathW(HWND /*hwnd*/, int csidl, HANDLE /*hToken*/, DWORD /*dwFlags*/,
                         wchar_t* pszPath) {
    if (csidl != CSIDL_PERSONAL || pszPath == nullptr) {
        return E_INVALIDARG;
    }
    std::string folder = DocumentsFolder();
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return E_FAIL;
    }
    std::wstring path = ToWindowsPath(folder);
    if (path.size() > 3 && path.back() == L'\\') {
        path.pop_back();
    }
    // The caller passes no size, so its buffer must hold MAX_PATH characters. CopyOut returns
    // path.size() + 1 for a path too long for that, which becomes E_FAIL.
    return CopyOut(path, MAX_PATH, pszPath) < path.size() + 1 ? S_OK : E_FAIL;
}

HANDLE CreateTemporaryFile() {
    std::string folder;
    if (const char* tmp = std::getenv("TMP"); tmp != nullptr && *tmp != '\0') {
        std::string named = tmp;
        // TMP may hold a host path or a Windows path; only the latter is mapped.
        std::optional<std::string> host =
            named[0] == '/' ? std::optional<std::string>(named) : ToHostPath(WidenAnsi(tmp));
        struct stat st {};
        // A TMP that can't be mapped or is no folder is passed over: `folder` stays empty and
        // TMPDIR, then /tmp, takes its place.
        if (host && stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            folder = *host;
        }
    }
    if (folder.empty()) {
        const char* tmpdir = std::getenv("TMPDIR");
        folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    }
    return CreateUnnamedHostFile(folder, 0600);
}

} // namespace win
