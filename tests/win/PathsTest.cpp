/*
 * Checks the mapping between Windows paths and host paths in both directions, and the file calls
 * that build on it. The fixture starts each test with a drive D: that holds Daten/Config/a.INI, 5
 * bytes long, and an empty folder work; tests add further drives, links and files to that. The
 * drives come from links in the prefix's dosdevices folder, which the mapping reads into a table.
 * The last test lets two threads map paths while a share is frozen, and has to thaw it before it
 * collects their results.
 */
#include "platform/win/Paths.h"

#include "ScopedFrozenShare.h"
#include "TestPrefix.h"
#include "platform/win/FileApi.h"
#include "platform/win/Text.h"
#include "platform/win/linux/HostFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace win;
namespace fs = std::filesystem;

namespace {

// Runs a scope with another current directory.
class ScopedCwd {
public:
    // The old directory is saved before the body changes it. The current directory belongs to the
    // whole process, so other threads see the change too.
    explicit ScopedCwd(const fs::path& dir) : m_old(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCwd() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_d = m_prefix.AddDrive('d');
        // The mixed case of a.INI matters: lookups spelled a.ini or A.ini have to find this very
        // file.
        test::TestPrefix::WriteFile(m_d / "Daten" / "Config" / "a.INI", "12345");
        test::TestPrefix::MakeDir(m_d / "work");
    }
    test::TestPrefix m_prefix;
    // The host folder behind D:, from which the tests build the host paths they expect.
    fs::path m_d;
};

} // namespace

TEST_F(PathsTest, FullPathsAreNormalisedAsWindowsDoes) {
    // With D:\work as the current directory, rel\x becomes D:\work\rel\x, while \Daten takes only
    // the drive from it and becomes D:\Daten.
    ScopedCwd cwd(m_d / "work");
    struct Case {
        std::wstring in;
        std::wstring out;
    };
    for (const Case& c : std::vector<Case>{
             {L"C:\\a\\b\\..\\c\\", L"C:\\a\\c\\"},
             {L"c:/a/./b", L"C:\\a\\b"},
             {L"C:\\a\\\\b", L"C:\\a\\b"},
             {L"C:\\a\\*.*", L"C:\\a\\*.*"},
             {L"C:\\..\\..", L"C:\\"},
             {L"C:\\a\\..", L"C:\\"},
             {L"\\Daten", L"D:\\Daten"},
             {L"rel\\x", L"D:\\work\\rel\\x"},
             {L"..\\Daten\\", L"D:\\Daten\\"},
             {L"d:sub", L"D:\\work\\sub"},
             {L"\\\\server\\share\\a\\..\\b", L"\\\\server\\share\\b"},
             {L"", L""},
         }) {
        // Surplus .. steps stop at the root, or at \\server\share for a network path. A trailing
        // backslash is kept, and an empty path stays empty.
        EXPECT_EQ(FullPathName(c.in), c.out) << WideToUtf8(c.in);
    }
}

TEST_F(PathsTest, WindowsPathsFindHostFilesWithoutRegardToCase) {
    std::string file = (m_d / "Daten" / "Config" / "a.INI").string();
    EXPECT_EQ(ToHostPath(L"D:\\Daten\\Config\\a.INI"), file);
    EXPECT_EQ(ToHostPath(L"d:\\daten\\CONFIG\\A.ini"), file);
    // The folder x does not exist: x/.. is struck out of the text before the disk is searched.
    EXPECT_EQ(ToHostPath(L"D:/Daten/./x/../Config/a.ini"), file);
    // Parts that exist take their spelling from the disk, so daten becomes Daten. From the first
    // missing part on, the given spelling stays, which gives a file about to be created its path.
    EXPECT_EQ(ToHostPath(L"D:\\daten\\missing\\a.ini"),
              (m_d / "Daten" / "missing" / "a.ini").string());
    EXPECT_EQ(ToHostPath(L"\\\\server\\share\\a"), std::nullopt);
    EXPECT_EQ(ToHostPath(L"Q:\\a"), std::nullopt);
    EXPECT_EQ(ToHostPath(L"Z:\\"), "/");
}

TEST_F(PathsTest, HostPathsTakeTheDeepestDriveAfterResolvingLinks) {
    // E: lies inside D:, so a.INI could be D:\Daten\Config\a.INI as well; the drive with the
    // deeper root wins.
    fs::path sub = m_prefix.AddDrive('e', m_d / "Daten");
    fs::create_directory_symlink(m_d / "Daten" / "Config", m_prefix.Root() / "link");
    EXPECT_EQ(ToWindowsPath((m_d / "work").string()), L"D:\\work");
    EXPECT_EQ(ToWindowsPath((sub / "Config" / "a.INI").string()), L"E:\\Config\\a.INI");
    // new.zip does not exist. The link before it is resolved all the same, to Daten/Config, and
    // the name is added.
    EXPECT_EQ(ToWindowsPath((m_prefix.Root() / "link" / "new.zip").string()),
              L"E:\\Config\\new.zip");
    EXPECT_EQ(ToWindowsPath(m_d.string()), L"D:\\");
    EXPECT_EQ(ToWindowsPath("/"), L"Z:\\");
    EXPECT_EQ(ToWindowsPath("/proc/self/../version"), L"Z:\\proc\\version");
}

TEST_F(PathsTest, WithoutAPrefixOnlyZMapsTheRoot) {
    m_prefix.Env().Set("WINEPREFIX", (m_prefix.Root() / "no-such-prefix").string());
    EXPECT_EQ(DriveRoot(L'D'), std::nullopt);
    EXPECT_EQ(DriveRoot(L'z'), "/");
    std::wstring z = ToWindowsPath((m_d / "work").string());
    // Only the drive is compared, because the rest depends on where the test's folder lies.
    EXPECT_EQ(z.substr(0, 3), L"Z:\\");
    EXPECT_TRUE(PathIsDirectoryW(z.c_str()));
}

TEST_F(PathsTest, FileTestsAndDeletion) {
    test::TestPrefix::WriteFile(m_d / "gone.txt", "x");
    struct Case {
        std::wstring path;
        bool directory;
        bool exists;
    };
    for (const Case& c : std::vector<Case>{
             {L"D:\\Daten", true, true},
             {L"D:\\Daten\\", true, true},
             {L"d:\\DATEN\\config\\\\", true, true},
             {L"D:\\Daten\\Config\\a.ini", false, true},
             {L"D:\\Daten\\Config\\a.ini\\", false, false},
             {L"D:\\missing", false, false},
             {L"Q:\\", false, false},
             {L"", false, false},
         }) {
        EXPECT_EQ(PathIsDirectoryW(c.path.c_str()), c.directory) << WideToUtf8(c.path);
        EXPECT_EQ(PathFileExistsW(c.path.c_str()), c.exists) << WideToUtf8(c.path);
    }
    // An entry opened to be replaced: a file, never a folder or what is not there.
    for (const auto& [path, opens] : std::vector<std::pair<const wchar_t*, bool>>{
             {L"D:\\Daten", false}, {L"D:\\missing.txt", false}, {L"D:\\GONE.TXT", true}}) {
        // Without FILE_FLAG_BACKUP_SEMANTICS, CreateFileW refuses to open a folder.
        HANDLE entry = CreateFileW(path, DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(entry != INVALID_HANDLE_VALUE, opens) << WideToUtf8(path);
        if (entry != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION info;
            EXPECT_TRUE(GetFileInformationByHandle(entry, &info));
            struct stat st {};
            ASSERT_EQ(stat((m_d / "gone.txt").c_str(), &st), 0);
            // The index carries the low 32 bits of the inode number, which proves that GONE.TXT
            // opened the host's gone.txt.
            EXPECT_EQ(info.nFileIndexLow, static_cast<DWORD>(st.st_ino & 0xFFFFFFFFu));
            CloseHandle(entry);
        }
    }
    EXPECT_TRUE(fs::exists(m_d / "gone.txt")); // opening it removed nothing
}

TEST_F(PathsTest, FileAttributesGiveTheFull64BitSizeAndTheDirectoryFlag) {
    fs::path sparse = m_d / "big.bin";
    test::TestPrefix::WriteFile(sparse);
    fs::resize_file(sparse, 5ull << 30); // 5 GiB, sparse
    fs::last_write_time(sparse, fs::file_time_type::clock::now());
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(L"d:\\BIG.bin", GetFileExInfoStandard, &data));
    // 5 GiB is 0x140000000: the high half is 1 and the low half 0x40000000. A size cut to 32 bits
    // would read as 1 GiB.
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, 0x40000000u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // A FILETIME counts steps of 100 ns since 1601. For the comparison, Unix time is moved by the
    // seconds between 1601 and 1970 and multiplied by ten million; the tolerance of 600e7 steps is
    // 600 seconds.
    unsigned long long ticks =
        (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime;
    unsigned long long now =
        (static_cast<unsigned long long>(time(nullptr)) + 11644473600ull) * 10000000ull;
    EXPECT_NEAR(static_cast<double>(ticks), static_cast<double>(now), 600e7);
    ASSERT_TRUE(GetFileAttributesExW(L"D:\\Daten", GetFileExInfoStandard, &data));
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_FALSE(GetFileAttributesExW(L"D:\\missing", GetFileExInfoStandard, &data));
}

TEST_F(PathsTest, FolderHandlesServeOneWalkOnly) {
    test::TestPrefix::WriteFile(m_d / "F" / "a.txt", "12");
    struct stat st {};
    {
        FolderHandleScope scope;
        ASSERT_TRUE(StatWindowsPath(L"D:\\F\\a.txt", st));
        EXPECT_EQ(st.st_size, 2);
        ASSERT_TRUE(StatWindowsPath(L"D:\\F\\A.TXT", st)); // other spelling: the whole lookup
        EXPECT_FALSE(StatWindowsPath(L"D:\\F\\b.txt", st));
    }
    // An open handle follows its folder through a rename. Had the handle of F outlived the scope,
    // the lookup below would still find the 2 bytes now in G, not the 5 of the new F.
    fs::rename(m_d / "F", m_d / "G");
    test::TestPrefix::WriteFile(m_d / "F" / "a.txt", "12345");
    ASSERT_TRUE(StatWindowsPath(L"D:\\F\\a.txt", st));
    EXPECT_EQ(st.st_size, 5);
}

namespace {

// The system call that a thread of this process is blocked in; nothing while it runs.
std::optional<long> BlockedSyscall(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string first;
    // The file's first field is the call's number, "running", or -1 for a thread blocked outside a
    // system call. A file that cannot be read also counts as nothing.
    if (!(file >> first) || first == "running" || first == "-1") {
        return std::nullopt;
    }
    return std::stol(first);
}

// Waits for a condition of other threads, at most `limit`.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
    // The steady clock keeps the limit right when the system time is changed.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

// A drive whose root no longer answers keeps the thread that reads the drive table waiting,
// and no other: a mapping on another drive goes on meanwhile.
TEST_F(PathsTest, ADriveRootThatHangsKeepsNoOtherMappingWaiting) {
    // A folder of the share that nobody looked up yet: the kernel asks the share for it.
    test::TestPrefix::MakeDir(m_prefix.Root() / "share-data" / "root");
    test::ScopedFrozenShare share(m_prefix.Root() / "share-data", m_prefix.Root() / "share");
    if (!share.Mounted()) {
        GTEST_SKIP() << "no right to mount FUSE for a share that stops answering";
    }
    ASSERT_TRUE(PathIsDirectoryW(L"D:\\Daten")); // the table is read before S: exists
    fs::create_directory_symlink(m_prefix.Root() / "share" / "root",
                                 m_prefix.Prefix() / "dosdevices" / "s:");

    std::atomic<pid_t> reader = 0;
    auto reload = std::async(std::launch::async, [&reader] {
        // The thread's own id, not the process id, names its folder under /proc/self/task. Until
        // it is stored, reader is 0 and the wait below goes on.
        reader = gettid();
        return PathIsDirectoryW(L"S:\\"); // a missing drive reads the table anew
    });
    // Until the reader waits on the share, not on a lock (futex).
    EXPECT_TRUE(WaitUntil(
        [&reader] {
            std::optional<long> call = reader != 0 ? BlockedSyscall(reader) : std::nullopt;
            return call && *call != SYS_futex;
        },
        std::chrono::seconds(30)));

    auto other = std::async(std::launch::async, [] { return PathIsDirectoryW(L"D:\\Daten"); });
    // A wait with a limit turns a blocked mapping into a failed test instead of a test that never
    // ends.
    bool answered = other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // This must come before both get() calls: the reader cannot finish while the share is frozen,
    // and a blocked second mapping would wait with it.
    share.Thaw();
    EXPECT_TRUE(answered) << "a mapping on D: waited for the share";
    EXPECT_TRUE(other.get());
    EXPECT_TRUE(reload.get());
}
