/*
 * Pins down how ZipJob::ExpandPlaceholders turns a path pattern into a path, using the three base
 * directories set in the fixture. Each test adjusts a base or the classic flag where it needs to,
 * then hands pairs of pattern and expected path to Check, which names the pattern in a failure
 * message.
 */
#include "TestPrefix.h"
#include "job/ZipJob.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::wstring pattern;
    std::wstring expanded;
};

class ExpandPlaceholdersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_job.m_strDataDir = L"D:\\Daten\\";
        m_job.m_strTarvokDir = L"C:\\Inst\\";
        m_job.m_strAppDataDir = L"C:\\Users\\u\\AppData\\Roaming\\";
    }
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            EXPECT_EQ(m_job.ExpandPlaceholders(c.pattern), c.expanded)
                << win::WideToUtf8(c.pattern);
        }
    }
    test::TestPrefix m_prefix;
    ZipJob m_job;
};

} // namespace

TEST_F(ExpandPlaceholdersTest, ReplacesOnePlaceholderAtTheStart) {
    // Leading white space goes, even the wide space U+3000, but trailing white space stays. The
    // base loses its last backslash and none is put in, so `%DATEN%Config` gives `D:\DatenConfig`.
    // A second placeholder, or one after other text, is left as it stands.
    Check({
        {L"%DATEN%\\Config\\", L"D:\\Daten\\Config\\"},
        {L"%daten%\\config\\", L"D:\\Daten\\config\\"},
        {L" \t%DATEN%\\x \t", L"D:\\Daten\\x \t"},
        {L"\u3000%DATEN%", L"D:\\Daten"},
        {L"%DATEN%", L"D:\\Daten"},
        {L"%DATEN%Config", L"D:\\DatenConfig"},
        {L"X%DATEN%\\", L"X%DATEN%\\"},
        {L"%DATEN", L"%DATEN"},
        {L"%DATEN%%TARVOK%\\", L"D:\\Daten%TARVOK%\\"},
        {L"%TARVOK%\\", L"C:\\Inst\\"},
        {L"%APPDATA%\\TARVOK\\", L"C:\\Users\\u\\AppData\\Roaming\\TARVOK\\"},
        {L"%APPDATA%\\Other\\", L"C:\\Users\\u\\AppData\\Roaming\\Other\\"},
        {L"  E:\\plain\\", L"E:\\plain\\"},
        {L"", L""},
    });
}

TEST_F(ExpandPlaceholdersTest, TrailingBackslashesOfTheBaseDoNotCount) {
    m_job.m_strDataDir = L"D:\\Daten\\\\\\";
    Check({{L"%DATEN%\\Config\\", L"D:\\Daten\\Config\\"}, {L"%DATEN%", L"D:\\Daten"}});
    // An empty base leaves just the rest of the pattern, without a drive.
    m_job.m_strDataDir = L"";
    Check({{L"%DATEN%\\Config\\", L"\\Config\\"}});
}

TEST_F(ExpandPlaceholdersTest, ClassicTakesPerUserDataFromTheInstallation) {
    m_job.m_bClassic = true;
    // The match ends after the letters TARVOK, not at a backslash: in `%APPDATA%\TARVOKX\` the
    // rest `X\` is joined to `C:\Inst`.
    Check({
        {L"%APPDATA%\\TARVOK\\", L"C:\\Inst\\"},
        {L"%appdata%\\tarvok\\", L"C:\\Inst\\"},
        {L"%APPDATA%\\Other\\", L"%APPDATA%\\Other\\"},
        {L"%APPDATA%\\TARVOKX\\", L"C:\\InstX\\"},
        {L"%APPDATA%", L"%APPDATA%"},
    });
}
