#include "job/ZipJob.h"
#include "platform/win/FileApi.h"
#include "scan/MaxCount.h"
#include "scan/WalkFiles.h"

#include <cstdint>

using namespace win;

ZipJob::FileCount ZipJob::CountFiles(const std::wstring& directory, const std::wstring& mask,
                                     const std::wstring& maxCount, std::stop_token stop) {
    FileCount result;
    // A count that is no longer wanted asks the disk nothing.
    if (stop.stop_requested() || !PathIsDirectoryW(directory.c_str())) {
        return result;
    }
    result.m_bDirectory = true;
    // The files of CollectFiles, each asked for its size on its own while the listing that
    // found it still holds its folder open; no list of them is kept.
    std::uint64_t bytes = 0;
    std::wstring path;
    FolderHandleScope folders(stop); // the walk's folders, and the size asked through each file's
    WalkFiles(folders, directory, mask, ReadMaxCount(maxCount), [&](const CFileFind& find) {
        ++result.m_nFileCount;
        path.assign(find.GetRoot()).append(find.FileName());
        WIN32_FILE_ATTRIBUTE_DATA data;
        // A file that vanished since the listing adds nothing but still counts.
        if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
            bytes += JoinHalves(data.nFileSizeHigh, data.nFileSizeLow);
        }
    });
    result.m_dSizeKB = static_cast<double>(bytes) * (1.0 / 1024);
    return result;
}
