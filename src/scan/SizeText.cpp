/*
 * Writes a size in the largest fitting unit up to GB: 1536 kB becomes 1.5 MB.
 */
#include "scan/SizeText.h"

#include "platform/win/Format.h"

std::wstring FormatSizeKB(double sizeKB) {
    constexpr double kStep = 1024;
    // The unit is chosen before rounding, so 1023.999 still shows as 1024.00 kB.
    if (sizeKB < kStep) {
        return win::FormatString(L"%0.2f kB", {sizeKB});
    }
    if (sizeKB < kStep * kStep) {
        return win::FormatString(L"%0.2f MB", {sizeKB * (1 / kStep)});
    }
    if (sizeKB < kStep * kStep * kStep) {
        return win::FormatString(L"%0.2f GB", {sizeKB * (1 / kStep) * (1 / kStep)});
    }
    return {};
}
