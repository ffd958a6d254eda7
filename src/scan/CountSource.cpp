#include "job/ZipJob.h"
#include "platform/win/FileApi.h"

#include <cstdint>

using namespace win;

void ZipJob::CountSource(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_sources.size()) {
        return;
    }
    ZipSource& source = m_sources[static_cast<std::size_t>(index)];
    std::wstring directory = ExpandPlaceholders(source.m_strPath);
    if (!PathIsDirectoryW(directory.c_str())) {
        source.m_dSizeKB = 0;
        source.m_nFileCount = 0;
        return;
    }
    std::vector<std::wstring> files =
        CollectFiles(directory, source.m_strMask, source.m_strMaxCount);
    std::uint64_t bytes = 0;
    // The sizes are asked file by file; the folders of the walk stay open meanwhile.
    FolderHandleScope folders;
    for (const std::wstring& file : files) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        // A file that vanished since the listing adds nothing but still counts.
        if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) {
            bytes += (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        }
    }
    source.m_dSizeKB = static_cast<double>(bytes) * (1.0 / 1024);
    source.m_nFileCount = static_cast<std::uint32_t>(files.size());
}
