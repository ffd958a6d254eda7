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

// The language of the user interface. On Linux: German (1031) when the first non-empty of
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG begins with "de", English (1033) otherwise; on Windows
// the system's own.
LANGID GetUserDefaultUILanguage();

// Any German (Germany, Austria, Switzerland, ...): the primary language of the id.
constexpr bool IsGermanLanguage(LANGID language) {
    return (language & 0x3FF) == (LANG_GERMAN_GERMANY & 0x3FF);
}

// The text of a string number in a language; empty when the table has no such number.
std::wstring LoadStringW(UINT id, LANGID language);
std::wstring LoadStringW(UINT id);

} // namespace win
