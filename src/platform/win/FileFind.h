#pragma once

// Directory listing by search pattern (a directory followed by a name pattern), the way the
// framework's CFileFind lists over FindFirstFileW and FindNextFileW.

#include "platform/win/WinTypes.h"

#include <string>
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

    BOOL IsDots() const;
    BOOL MatchesMask(DWORD mask) const;
    std::wstring GetFileName() const;
    std::wstring GetFilePath() const;
    void Close();

private:
    struct Entry {
        std::wstring name;
        DWORD attributes;
    };

    std::wstring m_strRoot; // the directory, full, with one trailing backslash
    std::vector<Entry> m_entries;
    std::size_t m_nCurrent = 0; // one past the current entry; 0 before the first
};

} // namespace win
