/*
 * Checks which files ZipJob::CollectFiles returns below a folder, in which order and with which
 * sizes. Each test builds its tree on the scene's drive D: through m_d, then asks for the files by
 * their Windows path. The table test goes through the fixture's Collect, which strips the leading
 * D:\T\, and compares whole sequences, so a changed order fails as well as a missing file.
 */
#include "CollectFilesFixture.h"
#include "TestPrefix.h"
#include "job/ZipJob.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// One row of the table: the tree to make, the two texts handed to Collect and the exact sequence
// that must come back. The name serves only to tell a failing row from the others.
struct Case {
    const char* name;
    std::vector<std::string> tree; // below D:\T
    std::wstring mask;
    std::wstring limit;
    std::vector<std::wstring> expected; // relative to the folder T of drive D
};

} // namespace

TEST_F(CollectFilesTest, MasksLimitsAndTypeKeys) {
    // Three .txt files and one .log in the top folder and three .txt files in sub. With a limit of
    // 2, c.txt and sub\g.txt drop out while d.log stays, because the count runs per type and
    // starts anew in each folder.
    const std::vector<std::string> limitTree = {"a.txt",     "b.txt",     "c.txt",    "d.log",
                                                "sub/e.txt", "sub/f.txt", "sub/g.txt"};
    const std::vector<std::wstring> all = {L"a.txt",      L"b.txt",      L"c.txt",     L"d.log",
                                           L"sub\\e.txt", L"sub\\f.txt", L"sub\\g.txt"};
    // The limit is text: " 3x" counts as 3, while "abc", "0" and the empty text set no limit. A
    // type is what follows the first dot, so with a limit of 1 archive.tar.gz uses up the place of
    // b.tar.gz, and c.gz still gets in.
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
        // All rows share the one folder T, so files left from the row before would be collected
        // too. On the first row there is no T yet, which remove_all accepts.
        fs::remove_all(m_d / "T");
        test::TestPrefix::MakeTree(m_d / "T", c.tree);
        EXPECT_EQ(Collect(L"D:\\T", c.mask, c.limit), c.expected);
    }
}

TEST_F(CollectFilesTest, DirectoryTextsLeadToTheSameFiles) {
    test::TestPrefix::MakeTree(m_d / "T", {"a.ini", "Sub/b.ini"});
    // The same folder with and without trailing separators, in lower case, and with forward
    // slashes and a dot component.
    for (const wchar_t* directory : {L"D:\\T", L"D:\\T\\", L"D:\\T\\\\", L"d:\\t\\", L"D:/T/./"}) {
        std::vector<std::wstring> files = ZipJob::CollectFiles(directory, L"*.INI", L"");
        // An assertion that ends the test, since the next line reads files[1].
        ASSERT_EQ(files.size(), 2u) << win::WideToUtf8(directory);
        // Index 1 relies on a folder's own files coming before those of its subfolders. Case is
        // ignored because one of the spellings above is in lower case.
        EXPECT_TRUE(win::EqualsNoCase(files[1], L"D:\\T\\Sub\\b.ini"));
    }
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_EQ(ZipJob::CollectFiles(L"D:\\missing", L"*.*", L"").size(), 0u);
}

// The sizes come with the files, one for each, whether the host lists them or is asked.
TEST_F(CollectFilesTest, SizesComeInTheOrderOfTheFiles) {
    test::TestPrefix::WriteFile(m_d / "T" / "empty.txt", "");
    test::TestPrefix::WriteFile(m_d / "T" / "one.txt", "x");
    // 70000 is more than 16 bits can hold (65535), so a size cut to that width would show.
    test::TestPrefix::WriteFile(m_d / "T" / "Sub" / "large.txt", std::string(70000, 'a'));
    test::TestPrefix::WriteFile(m_d / "T" / "Sub" / "other.log", "not taken");
    // Starts with a stale value: a call that appended instead of replacing would leave 42, 0, 1,
    // 70000.
    std::vector<std::uint64_t> sizes{42};
    std::vector<std::wstring> files = ZipJob::CollectFiles(L"D:\\T", L"*.txt", L"", sizes);
    // Asking for sizes must not change which files come or their order.
    EXPECT_EQ(files, ZipJob::CollectFiles(L"D:\\T", L"*.txt", L""));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{0, 1, 70000}));
}
