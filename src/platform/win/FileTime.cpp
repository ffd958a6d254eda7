/*
 * Converts host times to FILETIME ticks, clamping at both ends of the range.
 */
#include "platform/win/FileTime.h"

#include "platform/win/FileApi.h"

#include <limits>

namespace win {

FILETIME FileTimeFromUnix(long long seconds, long nanoseconds) {
    constexpr long long kFirst = -kEpochDifference;
    // The spare second leaves room for the nanoseconds, so the sum below cannot overflow.
    constexpr long long kLast =
        std::numeric_limits<long long>::max() / kTicksPerSecond - kEpochDifference - 1;
    unsigned long long ticks = 0;
    if (seconds > kLast) {
        ticks = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    } else if (seconds >= kFirst) {
        // At kFirst with 250 nanoseconds this gives 0 + 2 ticks; earlier seconds skip the branch
        // and keep 0.
        ticks = static_cast<unsigned long long>((seconds + kEpochDifference) * kTicksPerSecond +
                                                nanoseconds / 100);
    }
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

} // namespace win
