#pragma once

// FILETIME's scale: 100-nanosecond ticks since 1601-01-01 UTC.

namespace win {

inline constexpr long long kTicksPerSecond = 10000000LL;
// Seconds from 1601-01-01 to 1970-01-01, where host times begin.
inline constexpr long long kEpochDifference = 11644473600LL;

} // namespace win
