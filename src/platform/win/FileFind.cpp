#include "platform/win/FileFind.h"

#include "platform/win/Paths.h"
#include "platform/win/Text.h"

#include <algorithm>

// What both hosts' listings share: the name patterns, the order of a listing and the walk
// through what one listing found.

namespace win {

bool MatchesEverything(std::wstring_view pattern) {
    return pattern == L"*.*" || pattern == L"*";
}

bool MatchesWildcard(std::wstring_view pattern, std::wstring_view name) {
    if (MatchesEverything(pattern)) {
        return true;
    }
    // Greedy match with one back-track point for the last '*'.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::wstring_view::npos;
    std::size_t mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n] ||
                                          FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

void SortListing(FolderListing& listing) {
    const FolderListing& sorted = listing;
    std::sort(listing.entries.begin(), listing.entries.end(),
              [&sorted](const FolderListing::Entry& a, const FolderListing::Entry& b) {
                  std::wstring_view x = sorted.Name(a);
                  std::wstring_view y = sorted.Name(b);
                  bool xDots = x == L"." || x == L"..";
                  bool yDots = y == L"." || y == L"..";
                  if (xDots || yDots) {
                      return xDots && (!yDots || x.size() < y.size());
                  }
                  int order = CompareUtf16NoCase(x, y);
                  return order != 0 ? order < 0 : CompareUtf16(x, y) < 0;
              });
}

bool CFileFind::Begin(const std::wstring& pattern, std::wstring& namePattern) {
    Close();
    if (Utf16Length(pattern) >= MAX_PATH) {
        return false;
    }
    std::wstring full = FullPathName(pattern);
    std::size_t slash = full.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == full.size()) {
        return false;
    }
    namePattern = full.substr(slash + 1);
    full.resize(slash + 1);
    m_strRoot = std::move(full);
    return true;
}

BOOL CFileFind::FindNextFile() {
    std::size_t count = !m_pListing ? 0 : m_bAll ? m_pListing->entries.size() : m_lstMatches.size();
    if (m_nCurrent < count) {
        ++m_nCurrent;
    }
    return m_nCurrent < count;
}

std::wstring_view CFileFind::FileName() const {
    if (m_nCurrent == 0) {
        return {};
    }
    std::size_t index = m_bAll ? m_nCurrent - 1 : m_lstMatches[m_nCurrent - 1];
    return m_pListing->Name(m_pListing->entries[index]);
}

BOOL CFileFind::IsDots() const {
    std::wstring_view name = FileName();
    return name == L"." || name == L"..";
}

BOOL CFileFind::MatchesMask(DWORD mask) const {
    if (m_nCurrent == 0) {
        return false;
    }
    std::size_t index = m_bAll ? m_nCurrent - 1 : m_lstMatches[m_nCurrent - 1];
    return (m_pListing->entries[index].attributes & mask) != 0;
}

std::wstring CFileFind::GetFilePath() const {
    if (m_nCurrent == 0) {
        return {};
    }
    std::wstring_view name = FileName();
    std::wstring path;
    path.reserve(m_strRoot.size() + name.size());
    path.append(m_strRoot).append(name);
    return path;
}

void CFileFind::Close() {
    m_strRoot.clear();
    m_pListing.reset();
    m_lstMatches.clear();
    m_bAll = false;
    m_nCurrent = 0;
}

} // namespace win
