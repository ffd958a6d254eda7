#include "platform/win/StringTable.h"

#include <cstdlib>
#include <string_view>

namespace win {

namespace {

std::span<const StringResource> g_table;

} // namespace

void RegisterStringTable(std::span<const StringResource> table) {
    g_table = table;
}

LANGID GetUserDefaultUILanguage() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::string_view(value).starts_with("de") ? LANG_GERMAN_GERMANY
                                                             : LANG_ENGLISH_US;
        }
    }
    return LANG_ENGLISH_US;
}

std::wstring LoadStringW(UINT id, LANGID language) {
    for (const StringResource& entry : g_table) {
        if (entry.id == id) {
            return language == LANG_GERMAN_GERMANY ? entry.german : entry.english;
        }
    }
    return {};
}

std::wstring LoadStringW(UINT id) {
    return LoadStringW(id, GetUserDefaultUILanguage());
}

} // namespace win
