#pragma once

// Directory listing by search pattern (a directory followed by a name pattern), the way the
// framework's CFileFind lists over FindFirstFileW and FindNextFileW.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

// True when a name matches a pattern: '*' any run, '?' one character, letters without regard
// to case; "*.*" and "*" match every name.
bool MatchesWildcard(std::wstring_view pattern, std::wstring_view name);

// What one listing of a folder found: every regular file, directory and link to one, "." and
// ".." first (but at a drive root), then by upper-cased name.
struct FolderListing {
    struct Entry {
        std::uint32_t offset; // of the name in `names`
        std::uint32_t length;
        DWORD attributes;
        // Where the host lists it with the name (Windows); the other half asks for it.
        std::uint64_t size = 0;
    };
    std::wstring names; // all names, one after another
    std::vector<Entry> entries;
    bool opened = false; // the folder could be opened; only then is it known which it is
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    std::wstring_view Name(const Entry& entry) const {
        return std::wstring_view(names).substr(entry.offset, entry.length);
    }
};

// True for the patterns that match every name ("*.*" and "*").
bool MatchesEverything(std::wstring_view pattern);

// Puts a listing in its order: "." and ".." first, then by upper-cased name.
void SortListing(FolderListing& listing);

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
    BOOL IsFolderOpened() const { return m_pListing && m_pListing->opened; }

    BOOL IsDots() const;
    BOOL MatchesMask(DWORD mask) const;
    std::wstring GetFileName() const { return std::wstring(FileName()); }
    std::wstring GetFilePath() const;
    // The listed folder, full, with one trailing backslash.
    const std::wstring& GetRoot() const { return m_strRoot; }
    // The current entry's name without a copy; valid until the next FindFile or Close.
    std::wstring_view FileName() const;
    // The current file's size in bytes, as the listing found it or, where the host lists no
    // sizes, as the file has it now; 0 when it cannot be had.
    std::uint64_t GetLength() const;
    void Close();

private:
    friend class CWalkedFolders;
    // Closes the last listing and splits the pattern into the listed folder (m_strRoot, full,
    // with one trailing backslash) and the name pattern; false for a pattern that names none.
    bool Begin(const std::wstring& pattern, std::wstring& namePattern);

    std::wstring m_strRoot;
    std::shared_ptr<const FolderListing> m_pListing; // shared with a walk that lists it again
    std::vector<std::uint32_t> m_lstMatches;         // the entries that match the name pattern
    bool m_bAll = false;        // every entry of the listing matches; m_lstMatches is unused
    std::size_t m_nCurrent = 0; // one past the current entry; 0 before the first
};

// The folders that one walk has entered. A walk that follows links to folders could reach one
// folder through many paths, and the number of paths can grow exponentially with the depth;
// a file system of the kernel (proc, sysfs and the like) holds no files of an installation and
// can be endless. Enter() lets a walk into each host folder once and into none of those.
class CWalkedFolders {
public:
    CWalkedFolders();
    ~CWalkedFolders();
    CWalkedFolders(const CWalkedFolders&) = delete;
    CWalkedFolders& operator=(const CWalkedFolders&) = delete;

    // False when the walk entered the folder that `find` has just listed before, or when that
    // folder lies on a kernel file system. A folder that could not be opened is let in:
    // listing it finds nothing.
    BOOL Enter(const CFileFind& find);

    // What the host's half learns once per walk to tell the kernel's file systems.
    struct HostState;

private:
    std::set<std::pair<std::uint64_t, std::uint64_t>> m_setEntered; // device, inode
    std::unique_ptr<HostState> m_pHost;
};

} // namespace win
