#pragma once

#include <string>

// Directory texts: the program builds them with exactly one trailing backslash, and takes
// the user's with none or several.

inline std::wstring WithoutTrailingBackslashes(std::wstring text) {
    while (!text.empty() && text.back() == L'\\') {
        text.pop_back();
    }
    return text;
}

// Appends a backslash unless the text already ends with one.
inline std::wstring WithBackslash(std::wstring text) {
    if (text.empty() || text.back() != L'\\') {
        text.push_back(L'\\');
    }
    return text;
}
