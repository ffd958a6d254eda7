#include "job/ZipJob.h"
#include "platform/win/FileApi.h"
#include "scan/MaxCount.h"
#include "scan/WalkFiles.h"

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
    // The files of CollectFiles, each asked for its size on its own while the listing that
    // found it still holds its folder open; no list of them is kept.
    std::uint64_t bytes = 0;
    std::uint32_t count = 0;
    std::wstring path;
    FolderHandleScope folders; // the walk's folders, and the size asked through each file's
    WalkFiles(folders, directory, source.m_strMask, ReadMaxCount(source.m_strMaxCount),
              [&](const CFileFind& find) {
                  ++count;
                  path.assign(find.GetRoot()).append(find.FileName());
                  WIN32_FILE_ATTRIBUTE_DATA data;
                  // A file that vanished since the listing adds nothing but still counts.
                  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
                      bytes += (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                               data.nFileSizeLow;
                  }
              });
    source.m_dSizeKB = static_cast<double>(bytes) * (1.0 / 1024);
    source.m_nFileCount = count;
}
