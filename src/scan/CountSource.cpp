/*
 * Counts one source again and stores its size and file count; an index outside the list is
 * ignored.
 */
#include "job/ZipJob.h"

void ZipJob::CountSource(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_sources.size()) {
        return;
    }
    ZipSource& source = m_sources[static_cast<std::size_t>(index)];
    // Placeholders are expanded for the count only; the stored path keeps them.
    FileCount count =
        CountFiles(ExpandPlaceholders(source.m_strPath), source.m_strMask, source.m_strMaxCount);
    source.m_dSizeKB = count.m_dSizeKB;
    source.m_nFileCount = count.m_nFileCount;
}
