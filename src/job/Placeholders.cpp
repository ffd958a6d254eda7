/*
 * Skips leading white space, then compares an upper-cased copy of the pattern's first characters,
 * so "  %daten%\log" matches %DATEN%.
 */
#include "job/Placeholders.h"

#include "platform/win/Text.h"

#include <string>

bool BeginsWithPlaceholder(std::wstring_view pattern, std::wstring_view placeholder) {
    std::size_t start = 0;
    while (start < pattern.size() && win::IsWideSpace(pattern[start])) {
        ++start;
    }
    pattern.remove_prefix(start);
    return pattern.size() >= placeholder.size() &&
           win::ToUpperAscii(std::wstring(pattern.substr(0, placeholder.size()))) == placeholder;
}
