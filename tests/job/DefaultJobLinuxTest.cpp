/*
 * Builds ZipJob objects in a prepared scene and compares their directories, archive path and rows
 * with what the drives, folders and LANG of that scene call for. A job takes these values when it
 * is constructed, so each test arranges the scene first and makes a new job after every change.
 */
#include "DefaultJobFixture.h"
#include "TestPrefix.h"
#include "job/DefaultJob.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Cases that only Linux can run: the scene's drive C:, and the user's folders and the
// interface's language from HOME and LANG (on Windows they come from the system:
// tests/windows/WindowsHostTest.cpp and win/StringTableTest.cpp).

namespace {

std::vector<std::wstring> Labels(const ZipJob& job) {
    std::vector<std::wstring> labels;
    for (const ZipSource& s : job.m_sources) {
        labels.push_back(s.m_strLabel);
    }
    return labels;
}

} // namespace

// C: is a drive of the scene, which the Windows scenes cannot replace.
TEST_F(DefaultJobTest, TarvokDirectoryFallsBackToTheFirstDefaultThatExists) {
    fs::path c = m_prefix.AddDrive('c');
    struct Case {
        std::vector<const char*> existing;
        std::wstring expected;
    };
    // The candidates rank Program Files, Program Files (x86), then the root of C:. In the fourth
    // case the last two exist and (x86) wins; in the first none exists and the top candidate is
    // the answer all the same.
    for (const Case& k : std::vector<Case>{
             {{}, L"C:\\Program Files\\Tarvok\\"},
             {{"Program Files (x86)/Tarvok"}, L"C:\\Program Files (x86)\\Tarvok\\"},
             {{"Tarvok"}, L"C:\\Tarvok\\"},
             {{"Program Files (x86)/Tarvok", "Tarvok"}, L"C:\\Program Files (x86)\\Tarvok\\"},
             {{"Program Files/Tarvok", "Tarvok"}, L"C:\\Program Files\\Tarvok\\"},
         }) {
        // Each case needs an empty drive: Program Files (x86)\Tarvok left over from the second
        // case would hide C:\Tarvok in the third.
        fs::remove_all(c);
        fs::create_directory(c);
        for (const char* dir : k.existing) {
            fs::create_directories(c / dir);
        }
        ZipJob job;
        EXPECT_EQ(job.m_strTarvokDir, k.expected);
        EXPECT_EQ(job.m_strDataDir, L"D:\\Daten\\");
    }
}

TEST_F(DefaultJobTest, ArchiveGoesToDocumentsElseToTheTemporaryFolder) {
    m_prefix.AddDrive('h', m_prefix.Home());
    m_prefix.AddDrive('t', m_prefix.Root() / "tmp");
    // This check has to come before Documents is made, since that folder takes precedence from
    // then on.
    EXPECT_EQ(ZipJob().m_strTargetFile, L"T:\\TarvokZIP.zip");
    test::TestPrefix::MakeDir(m_prefix.Home() / "Documents");
    EXPECT_EQ(ZipJob().m_strTargetFile, L"H:\\Documents\\TarvokZIP.zip");
}

TEST_F(DefaultJobTest, RowsFollowTheTableInTheUserInterfaceLanguage) {
    m_prefix.Env().Set("LANG", "de_DE.UTF-8");
    ZipJob german;
    // The german job keeps the labels it was built with; the switch affects only the next job.
    m_prefix.Env().Set("LANG", "en_GB.UTF-8");
    ZipJob english;
    // An assertion, because the lines below index german up to 26.
    ASSERT_EQ(german.m_sources.size(), 27u);
    EXPECT_EQ(Labels(german)[20], L"Ini-Dateien (TARVOK)");
    EXPECT_EQ(Labels(german)[21], L"Ini-Dateien (APPDATA)");
    EXPECT_EQ(Labels(german)[26], L"Zusatzdaten");
    EXPECT_EQ(Labels(english)[20], L"Ini files (TARVOK)");
    EXPECT_EQ(Labels(english)[22], L"Additional files");

    struct Row {
        std::size_t index;
        std::wstring label;
        std::wstring path;
        std::wstring mask;
        bool selected;
        bool custom;
    };
    // Paths keep their placeholders unexpanded. Row 26 is the custom kind: no path, not selected,
    // and the only sampled row whose mask and maximum can be edited.
    for (const Row& r : std::vector<Row>{
             {0, L"Config", L"%DATEN%\\Config\\", L"*.*", true, false},
             {4, L"Korvala\\Txt", L"%DATEN%\\Korvala\\Txt\\", L"*Tarvok.TXT", true, false},
             {19, L"Lostrand", L"%DATEN%\\Lostrand\\", L"*.*", true, false},
             {20, L"Ini files (TARVOK)", L"%TARVOK%\\", L"*.ini", true, false},
             {21, L"Ini files (APPDATA)", L"%APPDATA%\\TARVOK\\", L"*.ini", true, false},
             {26, L"Additional files", L"", L"*.*", false, true},
         }) {
        const ZipSource& s = english.m_sources[r.index];
        EXPECT_EQ(s.m_strLabel, r.label);
        EXPECT_EQ(s.m_strPath, r.path);
        EXPECT_EQ(s.m_strMask, r.mask);
        EXPECT_EQ(s.m_strMaxCount, L"");
        EXPECT_EQ(s.m_bSelected, r.selected);
        EXPECT_EQ(s.m_bCustom, r.custom);
        EXPECT_EQ(s.m_bMaskEditable, r.custom);
        EXPECT_EQ(s.m_bMaxEditable, r.custom);
        EXPECT_EQ(s.m_nFileCount, 0u);
    }
    EXPECT_FALSE(english.m_bClassic);
    EXPECT_TRUE(english.m_bShowAppData);
    EXPECT_TRUE(english.m_bShowTarvokDir);
}
