#pragma once

// The program's string table: texts by number in German and English, looked up in the
// language of the user interface.

#include "platform/win/WinTypes.h"

#include <span>
#include <string>

namespace win {

struct StringResource {
    UINT id;
    const wchar_t* german;
    const wchar_t* english;
};

// The program hands its table to the loader at start-up, as a module's resources are found
// through its handle; before that every text is empty. The table must outlive its use.
void RegisterStringTable(std::span<const StringResource> table);

// German (1031) when the first non-empty of LANGUAGE, LC_ALL, LC_MESSAGES and LANG begins
// with "de", English (1033) otherwise.
LANGID GetUserDefaultUILanguage();

// The text of a string number in a language; empty when the table has no such number.
std::wstring LoadStringW(UINT id, LANGID language);
std::wstring LoadStringW(UINT id);

} // namespace win
