// The string table and the formatting of its texts, the same on both hosts.

#include "platform/win/StringTable.h"

#include "Resource.h"
#include "platform/win/Format.h"
#include "res/ProgramStringTable.h"

#include <gtest/gtest.h>

using namespace win;

TEST(StringTable, LooksUpByNumberAndLanguage) {
    EXPECT_EQ(LoadStringW(IDS_INI_FILES, LANG_GERMAN_GERMANY), L"Ini-Dateien");
    EXPECT_EQ(LoadStringW(IDS_INI_FILES, LANG_ENGLISH_US), L"Ini files");
    EXPECT_EQ(LoadStringW(IDS_SIZE, LANG_GERMAN_GERMANY), L"Größe");
    EXPECT_EQ(LoadStringW(IDS_NUMBER_OF_FILES, LANG_ENGLISH_US), L"Number of files:");
    EXPECT_EQ(LoadStringW(999, LANG_ENGLISH_US), L"");
    // With 151 for an archive that could not be written, 152 and 153 for what assistive
    // technologies read of controls without a text, 154 for a run whose report is missing,
    // 155 for a start without a display.
    EXPECT_EQ(ProgramStringTable().size(), 26u);
    EXPECT_EQ(LoadStringW(IDS_BROWSE, LANG_GERMAN_GERMANY), L"Durchsuchen");
    // Every German user interface (Austria, Switzerland, Liechtenstein, ...) is German; only
    // the primary language counts.
    for (LANGID language : {0x0407, 0x0C07, 0x0807, 0x1407}) {
        EXPECT_EQ(LoadStringW(IDS_INI_FILES, language), L"Ini-Dateien") << language;
    }
    for (LANGID language : {0x0409, 0x0809, 0x040C, 0x0000}) {
        EXPECT_EQ(LoadStringW(IDS_INI_FILES, language), L"Ini files") << language;
    }
}

TEST(FormatString, FormatsAsTheFrameworkDoes) {
    EXPECT_EQ(FormatString(L"%0.2f kB", {1.5}), L"1.50 kB");
    EXPECT_EQ(FormatString(L"%0.2f MB", {1023.999}), L"1024.00 MB");
    EXPECT_EQ(
        FormatString(LoadStringW(IDS_TOTALS, LANG_ENGLISH_US), {12, std::wstring(L"3.00 MB")}),
        L"12 files with a total of 3.00 MB will be packed.");
    EXPECT_EQ(FormatString(L"%s: 100%%", {std::wstring(L"Größe")}), L"Größe: 100%");
    EXPECT_EQ(FormatString(L"%i|%5i|%u", {-3, 42, 7u}), L"-3|   42|7");
}
