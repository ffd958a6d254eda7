#include "job/ZipJob.h"
#include "platform/win/FileFind.h"
#include "scan/MaxCount.h"
#include "scan/WalkFiles.h"

std::vector<std::wstring> ZipJob::CollectFiles(std::wstring directory, std::wstring mask,
                                               std::wstring maxCount) const {
    std::vector<std::wstring> result;
    WalkFiles(directory, mask, ReadMaxCount(maxCount),
              [&result](const win::CFileFind& find) { result.push_back(find.GetFilePath()); });
    return result;
}
