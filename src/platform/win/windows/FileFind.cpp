#include "platform/win/FileFind.h"

#include "platform/win/FileApi.h"
#include "platform/win/windows/Native.h"

// Listings through FindFirstFileExW, in the order and with the rules that both hosts share.

namespace win {

BOOL CFileFind::FindFile(const std::wstring& pattern) {
    std::wstring namePattern;
    if (!Begin(pattern, namePattern)) {
        return false;
    }
    m_bAll = true;

    auto listing = std::make_shared<FolderListing>();
    // Which folder this is, for a walk that must enter each folder once.
    if (::BY_HANDLE_FILE_INFORMATION info{}; native::InformationOf(m_strRoot.c_str(), info)) {
        listing->opened = true;
        listing->device = info.dwVolumeSerialNumber;
        listing->inode = JoinHalves(info.nFileIndexHigh, info.nFileIndexLow);
    }
    std::wstring search = m_strRoot + L'*';
    ::WIN32_FIND_DATAW data{};
    ::HANDLE find = ::FindFirstFileExW(search.c_str(), ::FindExInfoBasic, &data,
                                       ::FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        m_pListing = std::move(listing);
        return false;
    }
    bool driveRoot = m_strRoot.size() == 3 && m_strRoot[1] == L':';
    do {
        std::wstring_view name = data.cFileName;
        bool dots = name == L"." || name == L"..";
        if ((dots && driveRoot) || !MatchesWildcard(namePattern, name) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
            continue;
        }
        // Regular files and folders, links to them as what they point to.
        DWORD attributes = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                               ? static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY)
                               : static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE);
        auto offset = static_cast<std::uint32_t>(listing->names.size());
        listing->names.append(name);
        listing->entries.push_back({offset, static_cast<std::uint32_t>(name.size()), attributes,
                                    JoinHalves(data.nFileSizeHigh, data.nFileSizeLow)});
    } while (!WalkStopRequested() && ::FindNextFileW(find, &data));
    ::FindClose(find);
    SortListing(*listing);
    m_pListing = std::move(listing);
    return !m_pListing->entries.empty();
}

// Windows keeps the kernel's state out of its folders: nothing to learn per walk.
struct CWalkedFolders::HostState {};

CWalkedFolders::CWalkedFolders() = default;

CWalkedFolders::~CWalkedFolders() = default;

BOOL CWalkedFolders::Enter(const CFileFind& find) {
    const FolderListing* listing = find.m_pListing.get();
    // A folder without a known identity is let in each time.
    if (listing == nullptr || !listing->opened) {
        return true;
    }
    return m_setEntered.insert({listing->device, listing->inode}).second;
}

std::uint64_t CFileFind::GetLength() const {
    if (m_nCurrent == 0) {
        return 0;
    }
    std::size_t index = m_bAll ? m_nCurrent - 1 : m_lstMatches[m_nCurrent - 1];
    return m_pListing->entries[index].size;
}

} // namespace win
