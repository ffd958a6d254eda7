#include "job/ZipJob.h"
#include "platform/win/FileFind.h"
#include "scan/MaxCount.h"
#include "scan/WalkFiles.h"

std::vector<std::wstring> ZipJob::CollectFiles(std::wstring directory, std::wstring mask,
                                               std::wstring maxCount, std::stop_token stop) {
    std::vector<std::wstring> result;
    // Every folder is opened from its parent and read once.
    win::FolderHandleScope folders(std::move(stop));
    WalkFiles(folders, directory, mask, ReadMaxCount(maxCount),
              [&result](const win::CFileFind& find) { result.push_back(find.GetFilePath()); });
    return result;
}
