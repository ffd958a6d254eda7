/*
 * Appends sources to the job and adds up the last counts of the selected ones.
 */
#include "job/ZipJob.h"

int ZipJob::AddSource(std::wstring label, std::wstring path, std::wstring mask,
                      std::wstring maxCount, bool selected, bool custom, bool maskEditable,
                      bool maxEditable) {
    // The 101st source is dropped and the list stays as it was; the return value does not tell.
    if (m_sources.size() >= kMaxSources) {
        return 0;
    }
    ZipSource source;
    source.m_bSelected = selected;
    source.m_strLabel = std::move(label);
    source.m_strPath = std::move(path);
    source.m_strMask = std::move(mask);
    source.m_strMaxCount = std::move(maxCount);
    source.m_bCustom = custom;
    source.m_bMaskEditable = maskEditable;
    source.m_bMaxEditable = maxEditable;
    m_sources.push_back(std::move(source));
    return 0;
}

// Counts nothing itself: a source not yet counted adds zero, and with none selected both totals
// are zero.
ZipJob::Totals ZipJob::SelectedTotals() const {
    Totals totals;
    for (const ZipSource& source : m_sources) {
        if (source.m_bSelected) {
            totals.m_nFileCount += source.m_nFileCount;
            totals.m_dSizeKB += source.m_dSizeKB;
        }
    }
    return totals;
}
