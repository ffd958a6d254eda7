#pragma once

#include <cstdint>
#include <string>

// One source of the job: a directory pattern, a file mask and a limit, with the result of
// its last count and the editing rights of its row in the main dialog.
struct ZipSource {
    bool m_bSelected = false;
    std::wstring m_strLabel;
    std::wstring m_strPath;
    std::wstring m_strMask;
    std::wstring m_strMaxCount;
    double m_dSizeKB = 0.0;
    std::uint32_t m_nFileCount = 0;
    bool m_bCustom = false;
    bool m_bMaskEditable = false;
    bool m_bMaxEditable = false;
};
