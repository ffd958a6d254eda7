#pragma once

#include "job/ZipSource.h"

#include <string>

// A size in kB as the dialog shows it: "%0.2f kB", "MB" or "GB" in steps of 1024; empty from
// 1073741824 kB (1 TB) on.
std::wstring FormatSizeKB(double sizeKB);

// Row flags of a counted source.
inline constexpr double kLargeSourceKB = 50000;
inline bool IsLargeSource(const ZipSource& source) {
    return source.m_dSizeKB > kLargeSourceKB;
}
inline bool IsEmptySource(const ZipSource& source) {
    return source.m_nFileCount == 0;
}
