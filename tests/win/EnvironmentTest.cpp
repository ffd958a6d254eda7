#include "Resource.h"
#include "TestPrefix.h"
#include "platform/win/Format.h"
#include "platform/win/Shell.h"
#include "platform/win/StringTable.h"
#include "platform/win/Text.h"
#include "res/ProgramStringTable.h"

#include <gtest/gtest.h>

using namespace win;
namespace fs = std::filesystem;

namespace {

class EnvironmentTest : public ::testing::Test {
protected:
    test::TestPrefix m_prefix;
};

} // namespace

TEST_F(EnvironmentTest, TemporaryFolderEndsWithABackslash) {
    m_prefix.AddDrive('t', m_prefix.Root() / "tmp");
    wchar_t path[MAX_PATH];
    EXPECT_EQ(GetTempPathW(MAX_PATH, path), 3u);
    EXPECT_STREQ(path, L"T:\\");
    m_prefix.Env().Set("TMPDIR", (m_prefix.Root() / "tmp" / "deeper").string());
    EXPECT_EQ(GetTempPathW(MAX_PATH, path), 10u);
    EXPECT_STREQ(path, L"T:\\deeper\\");
    EXPECT_EQ(GetTempPathW(5, path), 11u); // too small: the size needed
}

TEST_F(EnvironmentTest, DocumentsFolderCountsOnlyWhenItExists) {
    m_prefix.AddDrive('h', m_prefix.Home());
    wchar_t path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
    test::TestPrefix::MakeDir(m_prefix.Home() / "Documents");
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_STREQ(path, L"H:\\Documents");
    test::TestPrefix::WriteFile(m_prefix.Home() / ".config" / "user-dirs.dirs",
                                "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
    test::TestPrefix::MakeDir(m_prefix.Home() / "Dokumente");
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_STREQ(path, L"H:\\Dokumente");
}

TEST_F(EnvironmentTest, AnsiTextIsWidenedThroughTheLocale) {
    m_prefix.Env().Set("LC_ALL", "C.UTF-8");
    EXPECT_EQ(WidenAnsi("C:\\Users\\J\xc3\xbcrgen"), L"C:\\Users\\Jürgen");
    EXPECT_EQ(WidenAnsi("bad \xff byte"), L"");
    EXPECT_EQ(WidenAnsi(""), L"");
    EXPECT_EQ(WidenAnsi(nullptr), L"");
    m_prefix.Env().Set("LC_ALL", "C");
    EXPECT_EQ(WidenAnsi("plain"), L"plain");
}

TEST_F(EnvironmentTest, UserInterfaceLanguageComesFromTheFirstSetVariable) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lang;
        LANGID expected;
    };
    for (const Case& c : std::vector<Case>{
             {nullptr, nullptr, nullptr, LANG_ENGLISH_US},
             {nullptr, nullptr, "de_DE.UTF-8", LANG_GERMAN_GERMANY},
             {"", "de_AT", "en_US", LANG_GERMAN_GERMANY},
             {"en:de", nullptr, "de_DE", LANG_ENGLISH_US},
             {"de", "en_US", nullptr, LANG_GERMAN_GERMANY},
             {nullptr, nullptr, "fr_FR", LANG_ENGLISH_US},
         }) {
        auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
        m_prefix.Env().Set("LANGUAGE", opt(c.language));
        m_prefix.Env().Set("LC_ALL", opt(c.lcAll));
        m_prefix.Env().Set("LANG", opt(c.lang));
        EXPECT_EQ(GetUserDefaultUILanguage(), c.expected);
    }
}

TEST(StringTable, LooksUpByNumberAndLanguage) {
    EXPECT_EQ(LoadStringW(IDS_INI_FILES, LANG_GERMAN_GERMANY), L"Ini-Dateien");
    EXPECT_EQ(LoadStringW(IDS_INI_FILES, LANG_ENGLISH_US), L"Ini files");
    EXPECT_EQ(LoadStringW(IDS_SIZE, LANG_GERMAN_GERMANY), L"Größe");
    EXPECT_EQ(LoadStringW(IDS_NUMBER_OF_FILES, LANG_ENGLISH_US), L"Number of files:");
    EXPECT_EQ(LoadStringW(999, LANG_ENGLISH_US), L"");
    // With 151 for an archive that could not be written, 152 and 153 for what assistive
    // technologies read of controls without a text, 154 for a run whose report is missing.
    EXPECT_EQ(ProgramStringTable().size(), 25u);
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
