/*
 * Lists the full paths of the files that WalkFiles finds for one source, in the order of the walk.
 */
#include "job/ZipJob.h"
#include "platform/win/FileFind.h"
#include "scan/MaxCount.h"
#include "scan/WalkFiles.h"

std::vector<std::wstring> ZipJob::CollectFiles(std::wstring directory, std::wstring mask,
                                               std::wstring maxCount) {
    std::vector<std::wstring> result;
    win::FolderHandleScope folders; // every folder is opened from its parent and read once
    // The walk ends before this call returns, so the lambda may hold result by reference.
    WalkFiles(folders, directory, mask, ReadMaxCount(maxCount),
              [&result](const win::CFileFind& find) { result.push_back(find.GetFilePath()); });
    return result;
}
