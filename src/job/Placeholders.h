#pragma once

// The placeholders that a source's directory pattern may begin with, in upper case, as
// patterns are compared after upper-casing.

#include <string_view>

inline constexpr std::wstring_view kDataPlaceholder = L"%DATEN%";
inline constexpr std::wstring_view kTarvokPlaceholder = L"%TARVOK%";
inline constexpr std::wstring_view kAppDataPlaceholder = L"%APPDATA%";
// In the Classic version the suite keeps its application data one folder further down.
inline constexpr std::wstring_view kClassicAppDataPlaceholder = L"%APPDATA%\\TARVOK";

// Whether a directory pattern begins with `placeholder` (one of the above), after leading white
// space, in any case: the one rule for which directory a pattern lies below.
bool BeginsWithPlaceholder(std::wstring_view pattern, std::wstring_view placeholder);
