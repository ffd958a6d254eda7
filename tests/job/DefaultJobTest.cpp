/*
 * Checks what a newly constructed ZipJob holds: its directories, its archive path and its list of
 * source rows. The tests prepare registry hives, environment variables or drives through m_prefix
 * and only then construct a job, because the expected values are those found at construction. Most
 * tests run a table of cases in one scene, so each pass must replace whatever the previous case
 * left behind. FindInstallDirs is also called directly, to compare its status and its results with
 * what the job takes over.
 */
#include "job/DefaultJob.h"

#include "TestPrefix.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

using namespace win;
using test::HiveKey;
using test::HiveValue;
namespace fs = std::filesystem;

namespace {

const std::wstring kTarvokKey = L"Software\\Tarvok\\Path";
const std::wstring kKvrKey = L"Software\\KVR\\Path";

// GoogleTest builds a new fixture for each test, so a scene lasts for one test but is shared by
// all the cases of its loop.
class DefaultJobTest : public ::testing::Test {
protected:
    test::TestPrefix m_prefix;
};

// The only caller is compiled on non-Windows hosts, so without the attribute a Windows build could
// warn about an unused function.
[[maybe_unused]] std::vector<std::wstring> Labels(const ZipJob& job) {
    std::vector<std::wstring> labels;
    for (const ZipSource& s : job.m_sources) {
        labels.push_back(s.m_strLabel);
    }
    return labels;
}

} // namespace

#ifndef _WIN32
// Linux only: C: is a drive of the scene, which the Windows scenes cannot replace.
TEST_F(DefaultJobTest, TarvokDirectoryFallsBackToTheFirstDefaultThatExists) {
    fs::path c = m_prefix.AddDrive('c');
    struct Case {
        std::vector<const char*> existing;
        std::wstring expected;
    };
    // The candidates rank Program Files, then Program Files (x86), then the root of C:. With the
    // last two present, the (x86) folder wins. With none present, the first candidate is still the
    // answer, so the directory is never empty.
    for (const Case& k : std::vector<Case>{
             {{}, L"C:\\Program Files\\Tarvok\\"},
             {{"Program Files (x86)/Tarvok"}, L"C:\\Program Files (x86)\\Tarvok\\"},
             {{"Tarvok"}, L"C:\\Tarvok\\"},
             {{"Program Files (x86)/Tarvok", "Tarvok"}, L"C:\\Program Files (x86)\\Tarvok\\"},
             {{"Program Files/Tarvok", "Tarvok"}, L"C:\\Program Files\\Tarvok\\"},
         }) {
        // The drive's folder is emptied but keeps its path, so the mapping of C: still holds while
        // folders from the previous case can't satisfy this one.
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

#endif

// Each directory is looked up on its own: TARVOK can come from the user's key while DATEN, missing
// there, comes from the machine's. Names match regardless of case, and a missing trailing
// backslash is added, so E:\Suite becomes E:\Suite\.
TEST_F(DefaultJobTest, RegistryValuesReplaceTheDefaultsCurrentUserFirst) {
    struct Case {
        const char* name;
        std::vector<HiveValue> user;
        std::vector<HiveValue> machine;
        std::wstring tarvok;
        std::wstring data;
        LONG status;
    };
    std::wstring longText(600, L'x'); // 1202 bytes of data: does not fit the 1000-byte buffer
    for (const Case& k : std::vector<Case>{
             {"nothing registered",
              {},
              {},
              L"C:\\Program Files\\Tarvok\\",
              L"D:\\Daten\\",
              ERROR_SUCCESS},
             {"user before machine",
              {HiveValue::Sz(L"TARVOK", L"E:\\Suite")},
              {HiveValue::Sz(L"TARVOK", L"F:\\Other\\"), HiveValue::Sz(L"DATEN", L"F:\\Data")},
              L"E:\\Suite\\",
              L"F:\\Data\\",
              ERROR_SUCCESS},
             {"lower-case name, expandable text taken unexpanded",
              {HiveValue::Sz(L"daten", L"G:\\D\\"), HiveValue::ExpandSz(L"Tarvok", L"%X%\\T")},
              {},
              L"%X%\\T\\",
              L"G:\\D\\",
              ERROR_SUCCESS},
             {"dword and empty string ignored",
              {HiveValue::Dword(L"DATEN", 5), HiveValue::Sz(L"TARVOK", L"")},
              {HiveValue::Sz(L"DATEN", L"M:\\")},
              L"C:\\Program Files\\Tarvok\\",
              L"M:\\",
              ERROR_NO_MORE_ITEMS},
             {"a value that does not fit ends the key",
              {HiveValue::Sz(L"AAA", longText), HiveValue::Sz(L"DATEN", L"U:\\")},
              {HiveValue::Sz(L"DATEN", L"M:\\")},
              L"C:\\Program Files\\Tarvok\\",
              L"M:\\",
              ERROR_NO_MORE_ITEMS},
             {"a value that does not fit, nothing else",
              {HiveValue::Sz(L"AAA", longText), HiveValue::Sz(L"DATEN", L"U:\\")},
              {},
              L"C:\\Program Files\\Tarvok\\",
              L"D:\\Daten\\",
              ERROR_MORE_DATA},
         }) {
        SCOPED_TRACE(k.name);
        // An empty list of values stands for a hive without the key.
        auto hive = [](const std::vector<HiveValue>& values) {
            return values.empty() ? std::vector<HiveKey>{}
                                  : std::vector<HiveKey>{{kTarvokKey, values}};
        };
        // Both hives are set in every case, even to nothing, so no key survives from the case
        // before.
        m_prefix.SetUserHive(hive(k.user));
        m_prefix.SetMachineHive(hive(k.machine));
        // The two strings are input and output: they go in holding the defaults, and a directory
        // without a usable value must come back unchanged.
        std::wstring tarvok = L"C:\\Program Files\\Tarvok\\";
        std::wstring data = L"D:\\Daten\\";
        EXPECT_EQ(FindInstallDirs(tarvok, data, false), k.status);
        EXPECT_EQ(tarvok, k.tarvok);
        EXPECT_EQ(data, k.data);
        // The constructor has to arrive at the same directories as the direct call, also when that
        // call returned an error status.
        ZipJob job;
        EXPECT_EQ(job.m_strTarvokDir, k.tarvok);
        EXPECT_EQ(job.m_strDataDir, k.data);
    }
}

TEST_F(DefaultJobTest, KvrLogRowFollowsTheStatusRules) {
    struct Case {
        const char* name;
        std::vector<HiveKey> user;
        std::vector<HiveKey> machine;
        std::wstring kvrPath; // empty: no KVR row
    };
    for (const Case& k : std::vector<Case>{
             {"not registered", {}, {}, L""},
             {"current user only",
              {{kKvrKey, {HiveValue::Sz(L"DATEN", L"K:\\KvrData\\")}}},
              {},
              L"K:\\KvrData\\log\\"},
             {"machine key without a usable TARVOK value",
              {{kKvrKey, {HiveValue::Sz(L"DATEN", L"K:\\KvrData\\")}}},
              {{kKvrKey, {HiveValue::Sz(L"TARVOK", L""), HiveValue::Dword(L"X", 1)}}},
              L""},
             {"machine key with a TARVOK value",
              {{kKvrKey, {HiveValue::Sz(L"DATEN", L"K:\\KvrData\\\\")}}},
              {{kKvrKey, {HiveValue::Sz(L"TARVOK", L"T:\\")}}},
              L"K:\\KvrData\\log\\"},
             {"data directory of a single backslash",
              {{kKvrKey, {HiveValue::Sz(L"DATEN", L"\\")}}},
              {},
              L"\\log\\"},
             {"only machine", {}, {{kKvrKey, {HiveValue::Sz(L"DATEN", L"K:")}}}, L"K:\\log\\"},
         }) {
        SCOPED_TRACE(k.name);
        m_prefix.SetUserHive(k.user);
        m_prefix.SetMachineHive(k.machine);
        ZipJob job;
        if (k.kvrPath.empty()) {
            // The size is asserted, not just expected, because the next lines index the list. The
            // KVR row goes in front of the 27 standard rows, so Config is first only when that row
            // is absent.
            ASSERT_EQ(job.m_sources.size(), 27u);
            EXPECT_EQ(job.m_sources[0].m_strLabel, L"Config");
        } else {
            ASSERT_EQ(job.m_sources.size(), 28u);
            const ZipSource& kvr = job.m_sources[0];
            EXPECT_EQ(kvr.m_strLabel, L"KVR-Log");
            EXPECT_EQ(kvr.m_strPath, k.kvrPath);
            EXPECT_EQ(kvr.m_strMask, L"*.*");
            EXPECT_TRUE(kvr.m_bSelected);
            EXPECT_FALSE(kvr.m_bCustom);
        }
        EXPECT_EQ(job.m_strDataDir, L"D:\\Daten\\"); // the KVR values never reach the suite's
    }
}

TEST_F(DefaultJobTest, AppDataKeepsExactlyOneTrailingBackslash) {
    struct Case {
        std::optional<std::string> value;
        std::wstring expected;
    };
    // Trailing backslashes are cut and one is put back, so a value of three backslashes shrinks to
    // one. A missing variable and an empty one both give a single backslash.
    for (const Case& k : std::vector<Case>{
             {"C:\\Users\\u\\AppData\\Roaming\\\\", L"C:\\Users\\u\\AppData\\Roaming\\"},
             {"C:\\Users\\u\\AppData\\Roaming", L"C:\\Users\\u\\AppData\\Roaming\\"},
             {std::nullopt, L"\\"},
             {"", L"\\"},
             {"\\\\\\", L"\\"},
         }) {
        m_prefix.Env().Set("APPDATA", k.value);
        EXPECT_EQ(ZipJob().m_strAppDataDir, k.expected);
    }
}

#ifndef _WIN32
// Linux only: the user's folders and the interface's language come from HOME and LANG here; on
// Windows from the system (tests/windows/WindowsHostTest.cpp and win/StringTableTest.cpp).

TEST_F(DefaultJobTest, ArchiveGoesToDocumentsElseToTheTemporaryFolder) {
    // The home and temporary folders need drive letters of their own, as the expected target is
    // written as a path on H: or T:.
    m_prefix.AddDrive('h', m_prefix.Home());
    m_prefix.AddDrive('t', m_prefix.Root() / "tmp");
    EXPECT_EQ(ZipJob().m_strTargetFile, L"T:\\TarvokZIP.zip");
    // Documents must not exist before this point, or the first job would not have fallen back to
    // T:.
    test::TestPrefix::MakeDir(m_prefix.Home() / "Documents");
    EXPECT_EQ(ZipJob().m_strTargetFile, L"H:\\Documents\\TarvokZIP.zip");
}

TEST_F(DefaultJobTest, RowsFollowTheTableInTheUserInterfaceLanguage) {
    // The language is taken when a job is constructed, so the German labels stay German after LANG
    // changes for the second job.
    m_prefix.Env().Set("LANG", "de_DE.UTF-8");
    ZipJob german;
    m_prefix.Env().Set("LANG", "en_GB.UTF-8");
    ZipJob english;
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
    // The paths keep their placeholders, such as %DATEN%, unexpanded. The sampled rows are the
    // first and last of the list and those where the root, the mask or the kind of row changes.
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
        // The custom flag also serves as the expected value for both editable flags: the user may
        // change mask and maximum in a custom row, but not in a fixed one.
        EXPECT_EQ(s.m_bMaskEditable, r.custom);
        EXPECT_EQ(s.m_bMaxEditable, r.custom);
        EXPECT_EQ(s.m_nFileCount, 0u);
    }
    EXPECT_FALSE(english.m_bClassic);
    EXPECT_TRUE(english.m_bShowAppData);
    EXPECT_TRUE(english.m_bShowTarvokDir);
}

#endif
