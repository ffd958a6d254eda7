/*
 * Feeds registry hives and APPDATA values to the scene and checks the directories and rows that
 * come out. FindInstallDirs prefers the current user's values to the machine's, overwrites the
 * directories it is handed where it finds usable text, and returns a status. ZipJob's constructor
 * runs against the same hives and has to arrive at the same directories. A KVR key can add one row
 * ahead of the suite's own.
 */
#include "job/DefaultJob.h"

#include "DefaultJobFixture.h"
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

} // namespace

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
        m_prefix.SetUserHive(hive(k.user));
        m_prefix.SetMachineHive(hive(k.machine));
        // The defaults go in afresh each time, because a directory without a usable value keeps
        // what the caller put there.
        std::wstring tarvok = L"C:\\Program Files\\Tarvok\\";
        std::wstring data = L"D:\\Daten\\";
        EXPECT_EQ(FindInstallDirs(tarvok, data, false), k.status);
        EXPECT_EQ(tarvok, k.tarvok);
        EXPECT_EQ(data, k.data);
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
            ASSERT_EQ(job.m_sources.size(), 27u);
            EXPECT_EQ(job.m_sources[0].m_strLabel, L"Config");
        } else {
            // The KVR row goes in front and moves the others down by one, so Config is at index 0
            // only without it.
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
    // However many backslashes end the value, one remains: three become one, and a path without
    // any gains one. A missing value and an empty one both give a lone backslash, so the directory
    // is never an empty string.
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
