#include "CollectFilesFixture.h"
#include "TestPrefix.h"
#include "job/ZipJob.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

// Cases that only Linux can run: names that Windows cannot make, links to folders, named pipes
// and the kernel's file systems of the host.

TEST_F(CollectFilesTest, ANameEndingInItsOnlyDotIsATypeOfItsOwn) {
    // Windows makes no name that ends in a dot: it drops the dot.
    test::TestPrefix::MakeTree(m_d / "T", {"abc.", "def.", "ghi"});
    EXPECT_EQ(Collect(L"D:\\T", L"*.*", L"1"), (std::vector<std::wstring>{L"abc.", L"ghi"}));
}

TEST_F(CollectFilesTest, WalksEndAtLinksBackAndAtThePathLimit) {
    test::TestPrefix::MakeTree(m_d / "T", {"a.txt", "sub/b.txt"});
    fs::create_directory_symlink(m_d / "T", m_d / "T" / "sub" / "up");
    fs::create_directory_symlink(m_d / "T", m_d / "T" / "sub" / "up2");
    ASSERT_EQ(mkfifo((m_d / "T" / "sub" / "pipe.txt").c_str(), 0600), 0);
    EXPECT_EQ(Collect(L"D:\\T\\", L"*.*", L""),
              (std::vector<std::wstring>{L"a.txt", L"sub\\b.txt"}));

    // Levels of 51 characters: "D:\T\" + 4 levels + "*.*" stays below 260, a fifth does not.
    fs::remove_all(m_d / "T");
    std::string level(50, 'd');
    fs::path folder = m_d / "T";
    std::wstring relative;
    std::vector<std::wstring> expected;
    for (int i = 0; i < 6; ++i) {
        folder /= level;
        relative += win::Utf8ToWide(level) + L"\\";
        test::TestPrefix::WriteFile(folder / "f.txt", "x");
        if (i < 4) {
            expected.push_back(relative + L"f.txt");
        }
    }
    EXPECT_EQ(Collect(L"D:\\T\\", L"*.*", L""), expected);
}

TEST_F(CollectFilesTest, AWalkEntersEachFolderOnceAndNoKernelFileSystem) {
    // Every level reached through two links to the next: 2^10 paths to the deepest folder.
    std::vector<std::wstring> expected;
    std::wstring relative;
    for (int level = 0; level <= 10; ++level) {
        fs::path folder = m_d / "T" / ("level" + std::to_string(level));
        test::TestPrefix::WriteFile(folder / "f.txt", "x");
        if (level < 10) {
            fs::path next = m_d / "T" / ("level" + std::to_string(level + 1));
            test::TestPrefix::MakeDir(next);
            fs::create_directory_symlink(next, folder / "a");
            fs::create_directory_symlink(next, folder / "b");
        }
        expected.push_back(relative + L"f.txt");
        relative += L"a\\";
    }
    std::vector<std::wstring> files;
    for (const std::wstring& path : ZipJob::CollectFiles(L"D:\\T\\level0", L"*.*", L"")) {
        files.push_back(path.substr(std::wstring(L"D:\\T\\level0\\").size()));
    }
    EXPECT_EQ(files, expected);

    // The kernel's own file systems, reached through Z:, which maps the host's root.
    for (const wchar_t* folder : {L"Z:\\proc\\self", L"Z:\\sys\\kernel"}) {
        EXPECT_EQ(ZipJob::CollectFiles(folder, L"*.*", L"").size(), 0u) << win::WideToUtf8(folder);
    }
}
