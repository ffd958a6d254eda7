#pragma once

// Directory listing by search pattern (a directory followed by a name pattern), the way the
// framework's CFileFind lists over FindFirstFileW and FindNextFileW.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace win {

// True when a name matches a pattern: '*' any run, '?' one character, letters without regard
// to case; "*.*" and "*" match every name.
bool MatchesWildcard(std::wstring_view pattern, std::wstring_view name);

class CFileFind {
public:
    // Lists the entries that match the pattern: "." and ".." first (but at a drive root),
    // then by upper-cased name. Only regular files, directories and links to them are listed;
    // a link to the listed directory or to a directory that contains it is left out. False
    // when nothing matches, the directory cannot be read, or the pattern has MAX_PATH or more
    // characters.
    BOOL FindFile(const std::wstring& pattern);

    // Moves to the next entry; true while yet another one follows it.
    BOOL FindNextFile();

    // Whether the listed folder could be opened; only then does a walk know which it is.
    BOOL IsFolderOpened() const { return m_bOpened; }

    BOOL IsDots() const;
    BOOL MatchesMask(DWORD mask) const;
    std::wstring GetFileName() const;
    std::wstring GetFilePath() const;
    void Close();

private:
    friend class CWalkedFolders;

    struct Entry {
        std::wstring name;
        DWORD attributes;
    };

    std::wstring m_strRoot; // the directory, full, with one trailing backslash
    std::vector<Entry> m_entries;
    std::size_t m_nCurrent = 0; // one past the current entry; 0 before the first
    bool m_bOpened = false;
    std::uint64_t m_folderDevice = 0;
    std::uint64_t m_folderInode = 0;
    std::string m_folderHostPath;
};

// The folders that one walk has entered. A walk that follows links to folders could reach one
// folder through many paths, and the number of paths can grow exponentially with the depth;
// a file system of the kernel (proc, sysfs and the like) holds no files of an installation and
// can be endless. Enter() lets a walk into each host folder once and into none of those.
class CWalkedFolders {
public:
    // False when the walk entered the folder that `find` has just listed before, or when that
    // folder lies on a kernel file system. A folder that could not be opened is let in:
    // listing it finds nothing.
    BOOL Enter(const CFileFind& find);

private:
    bool IsKernelFileSystem(std::uint64_t device, const std::string& hostPath);

    std::set<std::pair<std::uint64_t, std::uint64_t>> m_entered; // device, inode
    std::set<std::uint64_t> m_kernelDevices;
    bool m_bMountsRead = false;
    bool m_bMountsKnown = false; // the mount table could be read
};

} // namespace win
