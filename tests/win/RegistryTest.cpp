/*
 * Checks the registry calls over hive files in Wine's text form: opening keys, enumerating values,
 * reporting sizes and the parsing beneath. A test puts a hive into its prefix, as text, from a
 * fixture or from HiveValue entries, and reads it back through an HKEY; a hive replaced midway is
 * seen by the next open. The last test gives its text to ParseHiveKey directly. Data are compared
 * as raw bytes, so expected strings are built as UTF-16 with their NUL.
 */
#include "platform/win/Registry.h"

#include "Fixtures.h"
#include "TestPrefix.h"
#include "platform/win/Text.h"
#include "platform/win/linux/WineHive.h"

#include <gtest/gtest.h>

#include <vector>

using namespace win;
using test::HiveValue;

namespace {

// One value as RegEnumValueW reports it. For strings, data includes the terminating NUL.
struct Seen {
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
};

// Writes the low byte first and ends with a NUL of two bytes: "x" becomes 78 00 00 00. A list of
// strings brings its own NULs, and the one added here ends the list.
std::vector<BYTE> Utf16Data(const std::wstring& text) {
    std::vector<BYTE> data;
    for (char16_t u : WideToUtf16(text)) {
        data.push_back(static_cast<BYTE>(u & 0xFF));
        data.push_back(static_cast<BYTE>(u >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

// Every value of a key, enumerated with roomy buffers until the enumeration ends.
std::vector<Seen> EnumerateAll(HKEY root, const wchar_t* key, LONG* end = nullptr) {
    HKEY hKey = nullptr;
    // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros work only in functions that
    // return void.
    EXPECT_EQ(RegOpenKeyW(root, key, &hKey), ERROR_SUCCESS);
    std::vector<Seen> seen;
    for (DWORD i = 0;; ++i) {
        wchar_t name[1000];
        BYTE data[4096];
        // Both counts go in as room and come out as length, so they are set anew for each value.
        DWORD nameChars = 1000;
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        LONG status = RegEnumValueW(hKey, i, name, &nameChars, nullptr, &type, data, &dataBytes);
        // Any failure ends the loop, not only the end of the values; a caller that must tell them
        // apart passes end.
        if (status != ERROR_SUCCESS) {
            if (end != nullptr) {
                *end = status;
            }
            break;
        }
        EXPECT_EQ(nameChars, Utf16Length(name));
        seen.push_back({name, type, std::vector<BYTE>(data, data + dataBytes)});
    }
    RegCloseKey(hKey);
    return seen;
}

class RegistryTest : public ::testing::Test {
protected:
    test::TestPrefix m_prefix;
};

} // namespace

TEST_F(RegistryTest, ReadsTheValuesOfAHiveWrittenByWineInWineOrder) {
    m_prefix.SetUserHiveText(test::ReadFixture("wine-user.reg"));
    LONG end = 0;
    std::vector<Seen> seen = EnumerateAll(HKEY_CURRENT_USER, L"Software\\Tarvok\\Path", &end);
    // The default value comes first, the others follow by name without regard to case. The list
    // needs its length of 10 (4 + 1 + 4 + 1), as a plain literal would stop at the first NUL. A
    // DWORD is stored low byte first: 0x2a is 2a 00 00 00.
    std::vector<Seen> expected = {
        {L"", REG_SZ, Utf16Data(L"Standard")},
        {L"DATEN", REG_SZ, Utf16Data(L"E:\\CNC Daten\\")},
        {L"Kommentar", REG_SZ, Utf16Data(L"Größe \"groß\" ä\\ö € 東京")},
        {L"Liste", REG_MULTI_SZ, Utf16Data(std::wstring(L"eins\0zwei\0", 10))},
        {L"Roh", REG_BINARY, {0x01, 0x02, 0xab, 0xff}},
        {L"Tarvok", REG_EXPAND_SZ, Utf16Data(L"E:\\Programme\\Tarvok")},
        {L"Version", REG_DWORD, {0x2a, 0, 0, 0}},
    };
    // An ASSERT, because the loop and the line after it index seen by the expected count.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(WideToUtf8(expected[i].name));
        EXPECT_EQ(seen[i].name, expected[i].name);
        EXPECT_EQ(seen[i].type, expected[i].type);
        EXPECT_EQ(seen[i].data, expected[i].data);
    }
    EXPECT_EQ(seen[1].data.size(), 28u); // (13 characters + NUL) * 2, as Windows reports it
    EXPECT_EQ(end, ERROR_NO_MORE_ITEMS);

    // The key is asked for in another case, and its name contains brackets, so a header does not
    // end at its first closing bracket.
    std::vector<Seen> sub =
        EnumerateAll(HKEY_CURRENT_USER, L"software\\TARVOK\\path\\unter [schlüssel]");
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub[0].name, L"x");
    EXPECT_EQ(EnumerateAll(HKEY_CURRENT_USER, L"Software\\KVR\\Path")[0].data,
              Utf16Data(L"K:\\KvrData\\"));
}

TEST_F(RegistryTest, ReadsContinuedHexLinesOfAWholeMachineHive) {
    m_prefix.SetMachineHiveText(test::ReadFixture("wine-system.reg.gz"));
    std::vector<Seen> seen = EnumerateAll(
        HKEY_LOCAL_MACHINE, L"Software\\Classes\\CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\"
                            L"Instance\\{1B544C20-FD0B-11CE-8C63-00AA0044B51E}");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].name, L"FilterData");
    EXPECT_EQ(seen[1].type, REG_BINARY);
    ASSERT_EQ(seen[1].data.size(), 160u);
    EXPECT_EQ(seen[1].data.front(), 0x02);
    EXPECT_EQ(seen[1].data[20], 0x00);
    EXPECT_EQ(seen[2].data, Utf16Data(L"AVI Splitter"));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, L"Software\\Tarvok\\Path", &key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ReportsWhatDoesNotFitAndTheEnd) {
    m_prefix.SetUserHive({{L"Software\\Tarvok\\Path", {HiveValue::Sz(L"DATEN", L"D:\\X\\")}}});
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, L"Software\\Tarvok\\Path", &key), ERROR_SUCCESS);
    struct Case {
        DWORD nameChars;
        DWORD dataBytes;
        LONG status;
        DWORD dataBytesAfter;
    };
    // "DATEN" needs 6 characters with its NUL; "D:\X\" needs 12 bytes.
    for (const Case& c : std::vector<Case>{
             {5, 100, ERROR_MORE_DATA, 100},
             {6, 11, ERROR_MORE_DATA, 12},
             {6, 12, ERROR_SUCCESS, 12},
         }) {
        wchar_t name[16];
        BYTE data[128];
        DWORD nameChars = c.nameChars;
        DWORD dataBytes = c.dataBytes;
        DWORD type = 0;
        EXPECT_EQ(RegEnumValueW(key, 0, name, &nameChars, nullptr, &type, data, &dataBytes),
                  c.status);
        // A name that does not fit leaves the data size at 100. Data that do not fit set it to the
        // 12 bytes needed, (5 + 1) * 2.
        EXPECT_EQ(dataBytes, c.dataBytesAfter);
    }
    wchar_t name[16];
    DWORD nameChars = 16;
    EXPECT_EQ(RegEnumValueW(key, 1, name, &nameChars, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, MissingKeysAndHivesAreNotFound) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, L"Software\\Tarvok\\Path", &key),
              ERROR_FILE_NOT_FOUND);
    // The key is there, but the first line is not that of a hive, so nothing of the file counts.
    m_prefix.SetUserHiveText("not a hive\n[Software\\\\Tarvok\\\\Path]\n\"DATEN\"=\"x\"\n");
    EXPECT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, L"Software\\Tarvok\\Path", &key),
              ERROR_FILE_NOT_FOUND);
    // Only Deeper is listed, yet its parent Path can be opened. Pat is merely the start of a name,
    // not a key.
    m_prefix.SetUserHive({{L"Software\\Tarvok\\Path\\Deeper", {}}});
    EXPECT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, L"Software\\Tarvok\\Pat", &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, L"Software\\Tarvok\\Path", &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(WineHive, SortsNamesFoldedToLowerCaseWithTheDefaultFirstAndSkipsDamagedLines) {
    std::string hive = "WINE REGISTRY Version 2\n"
                       "[Key] 1\n"
                       "\"Zeta\"=\"z\"\n"
                       "\"broken=\"x\"\n"
                       "\"alpha\"=dword:zz\n"
                       "\"alpha\"=\"a\"\n"
                       "\"_under\"=hex(2):41,00,00,00\n"
                       "just junk\n"
                       "@=\"default\"\n"
                       "\"esc\"=\"\\x41\\101\\t\\\"\"\n"
                       "[Other] 2\n"
                       "\"not\"=\"mine\"\n";
    // The key is found in spite of the lower case and the outer backslashes. The damaged alpha
    // line is skipped and the sound one after it taken; [Other] ends the key, so "not" stays out.
    auto values = ParseHiveKey(hive, L"\\key\\");
    ASSERT_TRUE(values);
    std::vector<std::wstring> names;
    for (const auto& v : *values) {
        names.push_back(v.name);
    }
    // The underscore (0x5F) sorts before a (0x61) but after A (0x41). Folding to upper case would
    // therefore put _under last.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"", L"_under", L"alpha", L"esc", L"Zeta"}));
    EXPECT_EQ((*values)[1].type, REG_EXPAND_SZ);
    // Both \x41 in hex and \101 in octal are the letter A.
    EXPECT_EQ(WideFromUtf16Bytes((*values)[3].data.data(), (*values)[3].data.size()), L"AA\t\"");
}
