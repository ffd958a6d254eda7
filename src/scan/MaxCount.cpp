/*
 * Reads a limit digit by digit, clamping on the way so that no length of input overflows.
 */
#include "scan/MaxCount.h"

#include "platform/win/Text.h"

#include <climits>

int ReadMaxCount(const std::wstring& text) {
    std::size_t i = 0;
    while (i < text.size() && win::IsWideSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // The cap is INT_MAX + 1 so that -2147483648 can still be reached. 99999999999 stops at
        // 2147483648 and is returned as 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    value = negative ? -value : value;
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return value < INT_MIN ? INT_MIN : static_cast<int>(value);
}
