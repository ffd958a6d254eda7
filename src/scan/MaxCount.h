#pragma once

#include <string>

// The limit text of a source read as the C library reads an int: leading white space, an
// optional sign, digits up to the first other character, saturated at the 32-bit limits; 0
// (no limit) when there are no digits.
int ReadMaxCount(const std::wstring& text);
