/*
 * Lists the files of a source as paths, with or without their sizes. Both overloads lead to one
 * helper, which parses the limit text, opens a folder scope and lets WalkFiles call back for each
 * file taken. A stop request ends the walk early, and the paths gathered so far are still
 * returned.
 */
#include "job/ZipJob.h"
#include "platform/win/FileFind.h"
#include "scan/MaxCount.h"
#include "scan/WalkFiles.h"

namespace {

// The files, and their sizes when `sizes` is given (a host that lists none asks each file).
std::vector<std::wstring> Collect(const std::wstring& directory, const std::wstring& mask,
                                  const std::wstring& maxCount, std::vector<std::uint64_t>* sizes,
                                  std::stop_token stop) {
    std::vector<std::wstring> result;
    // Every folder is opened from its parent and read once.
    win::FolderHandleScope folders(std::move(stop));
    WalkFiles(folders, directory, mask, ReadMaxCount(maxCount),
              [&result, sizes](const win::CFileFind& find) {
                  result.push_back(find.GetFilePath());
                  // Pushed right after its path, so that sizes[i] belongs to result[i].
                  if (sizes != nullptr) {
                      sizes->push_back(find.GetLength());
                  }
              });
    return result;
}

} // namespace

std::vector<std::wstring> ZipJob::CollectFiles(std::wstring directory, std::wstring mask,
                                               std::wstring maxCount, std::stop_token stop) {
    return Collect(directory, mask, maxCount, nullptr, std::move(stop));
}

std::vector<std::wstring> ZipJob::CollectFiles(std::wstring directory, std::wstring mask,
                                               std::wstring maxCount,
                                               std::vector<std::uint64_t>& sizes,
                                               std::stop_token stop) {
    // Collect only appends, so entries left from an earlier call would shift the sizes against the
    // paths.
    sizes.clear();
    return Collect(directory, mask, maxCount, &sizes, std::move(stop));
}
