/*
 * Walks a directory tree depth first and hands the matching files to a callback. A folder is
 * listed twice: first with the mask, for its files, then with *.*, because a mask such as *.txt
 * need not match the names of subfolders. One Walk object serves the whole recursion, so its
 * record of visited folders spans the tree, while the counts per file type start afresh in each
 * folder.
 */
#include "scan/WalkFiles.h"

#include "job/DirectoryText.h"
#include "platform/win/FileApi.h"
#include "platform/win/Text.h"

#include <string_view>
#include <unordered_map>
#include <utility>

using namespace win;

namespace {

constexpr std::wstring_view kAllEntries = L"*.*";
constexpr std::wstring_view kNoExtensionKey = L"noExtension";

// Everything after the first dot of the name (the whole name without a dot), upper-cased, into
// `key`.
void TypeKey(std::wstring_view name, std::wstring& key) {
    // "a.tar.gz" gives TAR.GZ and "a." gives NOEXTENSION, but "README" gives README, so
    // differently named files without a dot do not share a count.
    std::size_t dot = name.find(L'.');
    key.assign(dot == std::wstring_view::npos ? name : name.substr(dot + 1));
    if (key.empty()) {
        key = kNoExtensionKey;
    }
    for (wchar_t& c : key) {
        c = win::ToUpperAscii(c);
    }
}

class Walk {
public:
    Walk(const std::wstring& mask, int limit, const std::function<void(const CFileFind&)>& take)
        : m_mask(mask), m_limit(limit), m_take(take) {}

    void Folder(const std::wstring& directory) {
        if (WalkStopRequested()) {
            return;
        }
        const std::wstring folder = WithoutTrailingBackslashes(directory) + L"\\";
        std::unordered_map<std::wstring, int> taken; // per type key, in this directory only

        // The folder is known once a listing has opened it: reached before through another
        // link, or on a kernel file system, it is left as if it were empty.
        CFileFind find;
        bool found = find.FindFile(folder + m_mask);
        bool entered = find.IsFolderOpened();
        if (entered && !m_walked.Enter(find)) {
            return;
        }
        if (found && !WalkStopRequested()) {
            bool more = false;
            do {
                more = find.FindNextFile();
                if (WalkStopRequested()) {
                    return;
                }
                if (find.IsDots() || find.MatchesMask(FILE_ATTRIBUTE_DIRECTORY)) {
                    continue;
                }
                // With a limit of 2, a.txt and b.TXT are taken and c.txt is skipped. A negative
                // limit acts like 1, since the first file of a type is recorded without a
                // comparison.
                if (m_limit != 0) {
                    TypeKey(find.FileName(), m_key);
                    auto it = taken.find(m_key);
                    if (it == taken.end()) {
                        taken.emplace(m_key, 1);
                    } else if (it->second >= m_limit) {
                        continue;
                    } else {
                        ++it->second;
                    }
                }
                m_take(find);
            } while (more);
        }

        if (!WalkStopRequested() && find.FindFile(folder + std::wstring(kAllEntries))) {
            // Needed only if the first listing did not open the folder; a second Enter for the
            // same folder would find it already walked and drop its subfolders.
            if (!entered && !m_walked.Enter(find)) {
                return;
            }
            bool more = false;
            do {
                more = find.FindNextFile();
                if (WalkStopRequested()) {
                    return;
                }
                if (!find.IsDots() && find.MatchesMask(FILE_ATTRIBUTE_DIRECTORY)) {
                    // This level's listing is still in progress during the recursion, so one stays
                    // current per level of depth.
                    Folder(find.GetFilePath());
                }
            } while (more);
        }
    }

private:
    const std::wstring& m_mask;
    int m_limit;
    const std::function<void(const CFileFind&)>& m_take;
    CWalkedFolders m_walked;
    std::wstring m_key;
};

} // namespace

void WalkFiles(const FolderHandleScope& /*folders*/, const std::wstring& directory,
               const std::wstring& mask, int limit,
               const std::function<void(const CFileFind&)>& take) {
    Walk(mask, limit, take).Folder(directory);
}
