/*
 * Checks how the Windows calls for the temporary folder, the documents folder, ANSI text, the
 * interface language and the user name draw on Linux sources: environment variables,
 * user-dirs.dirs and the user database. The fixture gives each test a prefix of its own, whose
 * variables are changed through Env() before the Windows call is asked. Where a path is expected,
 * its drive is mapped first, since the answer is spelled with that letter. The last test runs
 * twice, as a parent that prepares a mount namespace and as the child that checks inside it.
 */
#include "HostCommand.h"
#include "TestPrefix.h"
#include "platform/win/Shell.h"
#include "platform/win/StringTable.h"
#include "platform/win/System.h"
#include "platform/win/Text.h"
#include "platform/win/linux/HostFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <unistd.h>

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
    // The file now names Dokumente, which is not there yet. Documents still exists but is no
    // fallback.
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
    test::TestPrefix::MakeDir(m_prefix.Home() / "Dokumente");
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_STREQ(path, L"H:\\Dokumente");
}

TEST_F(EnvironmentTest, AnsiTextIsWidenedThroughTheLocale) {
    m_prefix.Env().Set("LC_ALL", "C.UTF-8");
    EXPECT_EQ(WidenAnsi("C:\\Users\\J\xc3\xbcrgen"), L"C:\\Users\\Jürgen");
    // The byte 0xff never occurs in UTF-8, and one bad byte empties the whole result instead of
    // shortening it.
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
    // An empty LANGUAGE counts as not set, so LC_ALL decides in the third case. Of a list such as
    // en:de the first entry counts, de_AT gives the German of Germany, and a language other than
    // German ends as English.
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

// A user whose entry in the user database is longer than a first buffer (a directory service's
// long comment field): the name and the home folder are still found. Run in a mount namespace
// of its own over a user database of the test's, by this test itself as a child.
TEST_F(EnvironmentTest, ALongUserEntryStillGivesTheNameAndTheHome) {
    // Only the child has this variable. Its branch must return before the code below, or each
    // child would start another.
    if (std::getenv("TARVOK_LONG_USER_ENTRY") != nullptr) {
        unsetenv("HOME"); // the scene's: the home comes from the user database alone
        std::optional<HostUser> user = EffectiveHostUser();
        ASSERT_TRUE(user.has_value());
        EXPECT_EQ(user->home, "/home/long-entry");
        EXPECT_EQ(HostHomeFolder(), "/home/long-entry");
        wchar_t name[64] = {};
        DWORD size = 64;
        EXPECT_TRUE(GetUserNameW(name, &size));
        EXPECT_EQ(Utf8ToWide(user->name), std::wstring(name));
        return;
    }
    passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    const fs::path database = m_prefix.Root() / "passwd";
    // The entry keeps the real name and ids, so a lookup by effective user id still finds it. The
    // temporary stream closes at the end of the statement, before the child reads the file.
    std::ofstream(database) << pw->pw_name << ":x:" << geteuid() << ":" << getegid() << ":"
                            << std::string(20000, 'c') << ":/home/long-entry:/bin/sh\n";
    // The link is read here in the parent, because within the command /proc/self/exe would name
    // env or the shell. With && the test does not run over the real user database when the mount
    // fails.
    const std::string child =
        "mount --bind " + test::ShellQuoted(database) + " /etc/passwd && exec env " +
        "TARVOK_LONG_USER_ENTRY=1 " + test::ShellQuoted(fs::read_symlink("/proc/self/exe")) +
        " --gtest_filter=EnvironmentTest.ALongUserEntryStillGivesTheNameAndTheHome";
    std::string output;
    int status = test::RunCommand("unshare --mount --propagation private sh -c " +
                                      test::ShellQuoted(child) + " 2>&1",
                                  &output);
    if (output.find("unshare failed") != std::string::npos ||
        output.find("mount: ") != std::string::npos) {
        GTEST_SKIP() << "no right to make a mount namespace: " << output;
    }
    EXPECT_EQ(status, 0) << output;
}
