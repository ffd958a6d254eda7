/*
 * Keeps a view of the one registered table and searches it from the front, so the first entry wins
 * when a number occurs twice.
 */
#include "platform/win/StringTable.h"

namespace win {

namespace {

std::span<const StringResource> g_table;

} // namespace

void RegisterStringTable(std::span<const StringResource> table) {
    g_table = table;
}

std::wstring LoadStringW(UINT id, LANGID language) {
    for (const StringResource& entry : g_table) {
        if (entry.id == id) {
            return IsGermanLanguage(language) ? entry.german : entry.english;
        }
    }
    return {};
}

std::wstring LoadStringW(UINT id) {
    return LoadStringW(id, GetUserDefaultUILanguage());
}

} // namespace win
