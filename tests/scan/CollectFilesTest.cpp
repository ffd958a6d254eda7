/*
 * Checks which files ZipJob::CollectFiles finds for a directory, a mask and a limit, and in which
 * order it lists them. Each test builds a tree on drive D of a test prefix, collects from it and
 * compares the result with a list written out by hand. A table covers masks, limits and the keys
 * that limits count by; the other tests cover spellings of the directory and, on Linux, links,
 * pipes, long paths and kernel file systems.
 */
#include "TestPrefix.h"
#include "job/ZipJob.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// One row of the table. The limit is text, as a user may type it, and the order of expected counts
// too, since the lists are compared element by element.
struct Case {
    const char* name;
    std::vector<std::string> tree; // below D:\T
    std::wstring mask;
    std::wstring limit;
    std::vector<std::wstring> expected; // relative to the folder T of drive D
};

class CollectFilesTest : public ::testing::Test {
protected:
    void SetUp() override { m_d = m_prefix.AddDrive('d'); }

    // Collects and strips the five characters of "D:\T\" from each path, after checking that they
    // are there. EXPECT is used because gtest's ASSERT macros cannot return from a function with a
    // result.
    std::vector<std::wstring> Collect(const std::wstring& directory, const std::wstring& mask,
                                      const std::wstring& limit) {
        std::vector<std::wstring> relative;
        for (const std::wstring& path : ZipJob::CollectFiles(directory, mask, limit)) {
            EXPECT_EQ(path.rfind(L"D:\\T\\", 0), 0u) << win::WideToUtf8(path);
            relative.push_back(path.substr(5));
        }
        return relative;
    }

    test::TestPrefix m_prefix;
    fs::path m_d;
};

} // namespace

// A limit counts per key and per directory. The key is what follows the first dot, without regard
// to case: archive.tar.gz and b.tar.gz share "tar.gz", while c.gz has "gz". A name without a dot
// is its own key, so README and readme count as one.
TEST_F(CollectFilesTest, MasksLimitsAndTypeKeys) {
    // Three .txt files and a .log on top, three .txt files below. Limit 2 drops c.txt and g.txt:
    // the count starts again in sub.
    const std::vector<std::string> limitTree = {"a.txt",     "b.txt",     "c.txt",    "d.log",
                                                "sub/e.txt", "sub/f.txt", "sub/g.txt"};
    // The result when nothing is cut off. Limits of 0, of letters or empty mean no limit. " 3x" is
    // read as 3, which this tree never exceeds, so a tree of four .txt files shows the cut.
    const std::vector<std::wstring> all = {L"a.txt",      L"b.txt",      L"c.txt",     L"d.log",
                                           L"sub\\e.txt", L"sub\\f.txt", L"sub\\g.txt"};
    // The expected lists also fix the order: names sort without regard to case, so a.txt comes
    // before README, and a folder's files come before its subfolders, so z.txt precedes everything
    // in A.
    for (const Case& c : std::vector<Case>{
             {"*.* takes names with and without a dot",
              {"README", "a.txt"},
              L"*.*",
              L"",
              {L"a.txt", L"README"}},
             {"mask without regard to case",
              {"X.INI", "y.ini", "z.txt"},
              L"*.ini",
              L"",
              {L"X.INI", L"y.ini"}},
             {"a folder named like a file is walked",
              {"data.ini/inner.ini", "data.ini/other.txt", "top.ini"},
              L"*.ini",
              L"",
              {L"top.ini", L"data.ini\\inner.ini"}},
             {"hidden files are taken", {".hidden.ini"}, L"*.ini", L"", {L".hidden.ini"}},
             {"limit per type and directory",
              limitTree,
              L"*.*",
              L"2",
              {L"a.txt", L"b.txt", L"d.log", L"sub\\e.txt", L"sub\\f.txt"}},
             {"limit 0", limitTree, L"*.*", L"0", all},
             {"limit of letters", limitTree, L"*.*", L"abc", all},
             {"empty limit", limitTree, L"*.*", L"", all},
             {"limit after white space", limitTree, L"*.*", L" 3x", all},
             {"limit of three",
              {"a.txt", "b.txt", "c.txt", "d.txt"},
              L"*.*",
              L" 3x",
              {L"a.txt", L"b.txt", L"c.txt"}},
             {"negative limit takes one of each type",
              limitTree,
              L"*.*",
              L"-1",
              {L"a.txt", L"d.log", L"sub\\e.txt"}},
             {"huge limit saturates", limitTree, L"*.*", L"99999999999999", all},
             {"hugely negative limit saturates",
              limitTree,
              L"*.*",
              L"-99999999999999",
              {L"a.txt", L"d.log", L"sub\\e.txt"}},
             {"keys after the first dot",
              {"archive.tar.gz", "b.tar.gz", "c.gz"},
              L"*.*",
              L"1",
              {L"archive.tar.gz", L"c.gz"}},
             {"names without a dot are their own key",
              {"README", "readme", "Makefile"},
              L"*.*",
              L"1",
              {L"Makefile", L"README"}},
#ifndef _WIN32
             // Windows makes no name that ends in a dot: it drops the dot.
             {"a name ending in its only dot",
              {"abc.", "def.", "ghi"},
              L"*.*",
              L"1",
              {L"abc.", L"ghi"}},
#endif
             {"a leading dot", {".profile", "x.profile", "y.PROFILE"}, L"*.*", L"1", {L".profile"}},
             {"a mask list is one pattern", {"a.ini", "b.txt"}, L"*.ini;*.txt", L"", {}},
             {"an empty mask matches nothing", {"a.ini", "sub/b.ini"}, L"", L"", {}},
             {"depth first, files before folders",
              {"z.txt", "A/y.txt", "A/B/x.txt", "C/w.txt"},
              L"*.txt",
              L"",
              {L"z.txt", L"A\\y.txt", L"A\\B\\x.txt", L"C\\w.txt"}},
         }) {
        SCOPED_TRACE(c.name);
        // All rows use the same folder, so files of the row before would turn up in the result. On
        // the first pass there is nothing to remove, which is no error.
        fs::remove_all(m_d / "T");
        test::TestPrefix::MakeTree(m_d / "T", c.tree);
        EXPECT_EQ(Collect(L"D:\\T", c.mask, c.limit), c.expected);
    }
}

TEST_F(CollectFilesTest, DirectoryTextsLeadToTheSameFiles) {
    test::TestPrefix::MakeTree(m_d / "T", {"a.ini", "Sub/b.ini"});
    // Trailing, doubled and forward slashes, a "." part and lower case all name the same folder.
    // Collect is not used here, as it insists on the exact prefix "D:\T\".
    for (const wchar_t* directory : {L"D:\\T", L"D:\\T\\", L"D:\\T\\\\", L"d:\\t\\", L"D:/T/./"}) {
        std::vector<std::wstring> files = ZipJob::CollectFiles(directory, L"*.INI", L"");
        // Guards the access to files[1] below, which is compared without case because the spelling
        // of the directory may carry over into the paths.
        ASSERT_EQ(files.size(), 2u) << win::WideToUtf8(directory);
        EXPECT_TRUE(win::EqualsNoCase(files[1], L"D:\\T\\Sub\\b.ini"));
    }
    // A missing folder gives an empty list, not an exception.
    EXPECT_EQ(ZipJob::CollectFiles(L"D:\\missing", L"*.*", L"").size(), 0u);
}

#ifndef _WIN32
// Linux only: links to folders, named pipes and the kernel's file systems of the host.

TEST_F(CollectFilesTest, WalksEndAtLinksBackAndAtThePathLimit) {
    test::TestPrefix::MakeTree(m_d / "T", {"a.txt", "sub/b.txt"});
    // Both links lead from sub back to the top, so following them blindly would never end. Neither
    // may add a second listing of the files.
    fs::create_directory_symlink(m_d / "T", m_d / "T" / "sub" / "up");
    fs::create_directory_symlink(m_d / "T", m_d / "T" / "sub" / "up2");
    // The name fits the mask, so only its being a pipe keeps it out of the result.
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
        // With four levels the search path has 5 + 4 * 51 + 3 = 212 characters, with five 263. All
        // six files exist on the host, but only the first four are expected.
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
    // The folders lie side by side below T, so from level0 the others can be reached only through
    // the links.
    for (int level = 0; level <= 10; ++level) {
        fs::path folder = m_d / "T" / ("level" + std::to_string(level));
        test::TestPrefix::WriteFile(folder / "f.txt", "x");
        if (level < 10) {
            fs::path next = m_d / "T" / ("level" + std::to_string(level + 1));
            test::TestPrefix::MakeDir(next);
            fs::create_directory_symlink(next, folder / "a");
            fs::create_directory_symlink(next, folder / "b");
        }
        // One path per level, always through "a", which comes before "b": f.txt, a\f.txt,
        // a\a\f.txt and so on, 11 files in place of one for every possible path.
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

#endif
