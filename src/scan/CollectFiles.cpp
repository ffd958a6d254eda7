#include "job/DirectoryText.h"
#include "job/ZipJob.h"
#include "platform/win/FileFind.h"
#include "platform/win/Text.h"
#include "scan/MaxCount.h"

#include <string_view>
#include <unordered_map>

using namespace win;

namespace {

constexpr std::wstring_view kAllEntries = L"*.*";
constexpr std::wstring_view kNoExtensionKey = L"noExtension";

// Everything after the first dot of the name (the whole name without a dot), upper-cased.
std::wstring TypeKey(const std::wstring& name) {
    std::size_t dot = name.find(L'.');
    std::wstring key = dot == std::wstring::npos ? name : name.substr(dot + 1);
    if (key.empty()) {
        key = kNoExtensionKey;
    }
    return ToUpperAscii(std::move(key));
}

void Collect(const std::wstring& directory, const std::wstring& mask, int limit,
             std::vector<std::wstring>& result, CWalkedFolders& walked) {
    const std::wstring folder = WithoutTrailingBackslashes(directory) + L"\\";
    std::unordered_map<std::wstring, int> taken; // per type key, in this directory only

    // The folder is known once a listing has opened it: reached before through another link,
    // or on a kernel file system, it is left as if it were empty.
    CFileFind find;
    bool found = find.FindFile(folder + mask);
    bool entered = find.IsFolderOpened();
    if (entered && !walked.Enter(find)) {
        return;
    }
    if (found) {
        bool more = false;
        do {
            more = find.FindNextFile();
            if (find.IsDots() || find.MatchesMask(FILE_ATTRIBUTE_DIRECTORY)) {
                continue;
            }
            std::wstring key = TypeKey(find.GetFileName());
            if (limit != 0) {
                auto it = taken.find(key);
                if (it != taken.end() && it->second >= limit) {
                    continue;
                }
            }
            result.push_back(find.GetFilePath());
            ++taken[key];
        } while (more);
    }

    if (find.FindFile(folder + std::wstring(kAllEntries))) {
        if (!entered && !walked.Enter(find)) {
            return;
        }
        bool more = false;
        do {
            more = find.FindNextFile();
            if (!find.IsDots() && find.MatchesMask(FILE_ATTRIBUTE_DIRECTORY)) {
                Collect(find.GetFilePath(), mask, limit, result, walked);
            }
        } while (more);
    }
}

} // namespace

std::vector<std::wstring> ZipJob::CollectFiles(std::wstring directory, std::wstring mask,
                                               std::wstring maxCount) const {
    std::vector<std::wstring> result;
    CWalkedFolders walked;
    Collect(directory, mask, ReadMaxCount(maxCount), result, walked);
    return result;
}
