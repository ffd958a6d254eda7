// The Windows half of the API layer, on the API it forwards to: listings, the registry, files
// that are not there until they are whole, the report's file, and the user's folders.

#include "Scene.h"
#include "platform/win/FileApi.h"
#include "platform/win/FileFind.h"
#include "platform/win/Registry.h"
#include "platform/win/Shell.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder of its own below the temporary folder, removed with everything in it.
class WindowsHostTest : public ::testing::Test {
protected:
    WindowsHostTest() {
        std::random_device random;
        m_root = fs::temp_directory_path() / ("tarvok-test-" + std::to_string(random()));
        fs::create_directories(m_root);
    }
    // Deletion goes through the error_code overload, so a file that cannot be removed neither
    // throws out of the destructor nor fails the test.
    ~WindowsHostTest() override {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // Replaces whatever the file held, and an empty `content` leaves an empty file. The stream is
    // a temporary that closes at the end of its statement, so the content is written and no handle
    // stays open when the caller goes on.
    static void Write(const fs::path& path, const std::string& content = {}) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // Ends in a backslash because callers append a pattern or a file name directly.
    std::wstring Root() const { return m_root.wstring() + L"\\"; }

    // Names come in the order of the directory iterator, which is unspecified, so tests compare
    // the list itself only where one name is expected. Hidden files are included, which the tests
    // of unnamed files rely on.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(m_root)) {
            names.push_back(entry.path().filename().wstring());
        }
        return names;
    }

    fs::path m_root;
};

std::vector<std::wstring> List(const std::wstring& pattern) {
    std::vector<std::wstring> found;
    win::CFileFind find;
    // FindNextFile makes the next entry current and tells whether another one follows. It
    // therefore runs before GetFileName, and the last entry is still added although `more` is
    // already false. When FindFile matches nothing, the body never runs and the list stays empty.
    for (bool more = find.FindFile(pattern); more;) {
        more = find.FindNextFile();
        found.push_back(find.GetFileName() + (find.MatchesMask(0x10) ? L"/" : L""));
    }
    return found;
}

} // namespace

TEST_F(WindowsHostTest, ListingsKeepTheOrderAndPatternsOfBothHosts) {
    // "x.ini~" must not match *.ini. Windows can match a pattern against the short 8.3 name too,
    // where a longer extension is cut to three characters.
    for (const char* name : {"b.ini", "A.INI", "c.txt", "x.ini~"}) {
        Write(m_root / name, name);
    }
    fs::create_directories(m_root / "Sub");
    Write(m_root / L"\u00e4rger.ini");
    Write(m_root / L"emoji \U0001F600.ini");
    EXPECT_EQ(List(Root() + L"*.ini"),
              (std::vector<std::wstring>{L"A.INI", L"b.ini", L"emoji \U0001F600.ini",
                                         L"\u00e4rger.ini"}));
    // The order ignores case: "Sub" comes after "emoji", though a capital S has a lower code than
    // a small b. The umlaut sorts by its code, after "x", and not beside "A".
    EXPECT_EQ(List(Root() + L"*"),
              (std::vector<std::wstring>{L"./", L"../", L"A.INI", L"b.ini", L"c.txt",
                                         L"emoji \U0001F600.ini", L"Sub/", L"x.ini~",
                                         L"\u00e4rger.ini"}));
    EXPECT_TRUE(List(Root() + L"nothing*").empty());
    EXPECT_TRUE(List(Root() + L"Missing\\*").empty());
}

TEST_F(WindowsHostTest, TheRegistryIsReadThroughTheApi) {
    const wchar_t* key = L"Software\\TarvokZIP-Test";
    std::wstring data = L"D:\\Daten";
    ASSERT_TRUE(test::SetUserString(key, L"DATEN", data));

    win::HKEY opened = nullptr;
    ASSERT_EQ(win::RegOpenKeyW(win::HKEY_CURRENT_USER, key, &opened), win::ERROR_SUCCESS);
    wchar_t name[64];
    win::DWORD nameLength = 64;
    win::DWORD type = 0;
    win::BYTE value[256];
    win::DWORD valueSize = sizeof value;
    EXPECT_EQ(win::RegEnumValueW(opened, 0, name, &nameLength, nullptr, &type, value, &valueSize),
              win::ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name, nameLength), L"DATEN");
    EXPECT_EQ(type, win::REG_SZ);
    EXPECT_EQ(win::WideFromUtf16Bytes(value, valueSize), data);
    // Both lengths are capacities going in and results coming out: after the first call nameLength
    // is 5, for "DATEN". They must be reset before each call.
    nameLength = 64;
    valueSize = sizeof value;
    EXPECT_EQ(win::RegEnumValueW(opened, 1, name, &nameLength, nullptr, &type, value, &valueSize),
              win::ERROR_NO_MORE_ITEMS);
    // Windows keeps a deleted key until its last handle is closed, so the handle goes first.
    win::RegCloseKey(opened);
    test::DeleteUserKey(key);
    EXPECT_EQ(win::RegOpenKeyW(win::HKEY_CURRENT_USER, key, &opened), win::ERROR_FILE_NOT_FOUND);
}

TEST_F(WindowsHostTest, AnUnnamedFileIsThereOnlyOnceItIsNamed) {
    // Opens the file anew on each call and closes it on return, so no reader is left holding the
    // archive when it is replaced.
    auto content = [this] {
        std::ifstream in(m_root / "TarvokZIP.zip", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Case {
        const char* name;
        bool named;
        const char* after;
    };
    for (const Case& c : {Case{"named", true, "new archive"},
                          Case{"closed before it was named", false, "old archive"}}) {
        SCOPED_TRACE(c.name);
        // Also resets the scene: the second case starts by overwriting the "new archive" that the
        // first one left.
        Write(m_root / "TarvokZIP.zip", "old archive");
        win::HANDLE file = win::CreateUnnamedFileW(Root().c_str(), 0666);
        ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
        win::DWORD written = 0;
        ASSERT_TRUE(win::WriteFile(file, "new archive", 11, &written, nullptr));
        // Until it is named, the old archive keeps its name and content.
        EXPECT_EQ(content(), "old archive");
        if (c.named) {
            // Flushed before it is named, so that the name never stands for content that has not
            // reached the disk.
            ASSERT_TRUE(win::FlushFileBuffers(file));
            ASSERT_TRUE(win::LinkUnnamedFileW(file, (Root() + L"TarvokZIP.zip").c_str()));
        }
        win::CloseHandle(file);
        EXPECT_EQ(content(), c.after);
        // An unnamed file that outlived its handle would show up here as a second entry.
        EXPECT_EQ(Names(), std::vector<std::wstring>{L"TarvokZIP.zip"});
    }
    // Named, it is an ordinary file: not hidden, not temporary.
    win::WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(win::GetFileAttributesExW((Root() + L"TarvokZIP.zip").c_str(),
                                          win::GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes & (win::FILE_ATTRIBUTE_HIDDEN | 0x100), 0u);
}

// The half of the next test that runs in a process of its own and is killed there.
TEST(WindowsHostChild, HoldsAnUnnamedFileUntilKilled) {
    const char* folder = std::getenv("TARVOK_CHILD_FOLDER");
    if (folder == nullptr) {
        GTEST_SKIP() << "only run by WindowsHostTest.AKilledProgramLeavesNothing";
    }
    win::HANDLE file = win::CreateUnnamedFileW(win::Utf8ToWide(folder).c_str(), 0666);
    ASSERT_NE(file, win::INVALID_HANDLE_VALUE);
    win::DWORD written = 0;
    win::WriteFile(file, "half an archive", 15, &written, nullptr);
    // Written last, as the signal to the parent: once "ready" exists, the unnamed file exists too
    // and has been written to.
    std::ofstream(fs::path(folder) / "ready") << "ready";
    // Never returns, so the handle is closed by the system when the process ends and not by this
    // code.
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1)); // until it is killed
    }
}

TEST_F(WindowsHostTest, AKilledProgramLeavesNothing) {
    void* child = test::StartThisProgram(L"WindowsHostChild.*", L"TARVOK_CHILD_FOLDER",
                                         m_root.wstring() + L"\\");
    ASSERT_NE(child, nullptr);
    // Waits at most 600 times 100 ms, about a minute, and stops as soon as the child has
    // signalled.
    for (int i = 0; i < 600 && !fs::exists(m_root / "ready"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(fs::exists(m_root / "ready"));
    EXPECT_EQ(Names().size(), 2u); // the file in the making is there, hidden
    // Kill returns only when the process is gone, so its handles are closed before the folder is
    // listed.
    test::Kill(child);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"ready"});
}

TEST_F(WindowsHostTest, TheReportFileIsReadBackAndDeletesItself) {
    // Points the temporary folder at the test's own, where a report left behind would show in
    // Names() at the end.
    test::SetEnvironment(L"TMP", Root().c_str());
    win::HANDLE report = win::CreateTemporaryFile();
    ASSERT_NE(report, win::INVALID_HANDLE_VALUE);
    win::DWORD written = 0;
    ASSERT_TRUE(win::WriteFile(report, "report", 6, &written, nullptr));
    // The second handle has its own file position, so reading starts at the first byte although
    // `report` stands after the sixth.
    win::HANDLE reader = win::ReOpenFile(report, win::GENERIC_READ, win::FILE_SHARE_READ, 0);
    ASSERT_NE(reader, win::INVALID_HANDLE_VALUE);
    char text[16] = {};
    win::DWORD read = 0;
    ASSERT_TRUE(win::ReadFile(reader, text, sizeof text, &read, nullptr));
    EXPECT_EQ(std::string(text, read), "report");
    win::CloseHandle(reader);
    // The file can disappear only when its last handle is closed, so both are closed before the
    // folder is checked.
    win::CloseHandle(report);
    test::SetEnvironment(L"TMP", nullptr);
    EXPECT_TRUE(Names().empty());
}

TEST_F(WindowsHostTest, TheUsersFoldersComeFromTheSystem) {
    wchar_t path[win::MAX_PATH];
    ASSERT_EQ(
        win::SHGetFolderPathW(nullptr, win::CSIDL_PERSONAL, nullptr, win::SHGFP_TYPE_CURRENT, path),
        win::S_OK);
    EXPECT_TRUE(win::PathIsDirectoryW(path));
    win::DWORD length = win::GetTempPathW(win::MAX_PATH, path);
    // Must stop the test at 0, since the next line reads path[length - 1]. The length leaves out
    // the terminator, so that is the last character.
    ASSERT_GT(length, 0u);
    EXPECT_EQ(path[length - 1], L'\\');
}
