/*
 * Checks wildcard matching and folder listing against real files and links built under a temporary
 * D: drive. The listing tests go through List, which drives CFileFind to the end and returns names
 * with their directory flag. Comparing whole vectors therefore checks order and duplicates as well
 * as content. The last test repeats its listings inside a FolderHandleScope and expects the same
 * results.
 */
#include "platform/win/FileFind.h"

#include "TestPrefix.h"
#include "platform/win/FileApi.h"
#include "platform/win/Paths.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace win;
namespace fs = std::filesystem;

namespace {

struct Listed {
    std::wstring name;
    bool directory;
    // Lets whole listings be compared with ==, and single entries be counted with std::count.
    bool operator==(const Listed&) const = default;
};

// Runs the listing protocol: more = FindNextFile(); handle the entry; repeat while more.
std::vector<Listed> List(const std::wstring& pattern, std::wstring* lastPath = nullptr) {
    std::vector<Listed> listed;
    CFileFind find;
    // A failed search comes back as an empty list, so the tests can't tell it from a search
    // without matches.
    if (!find.FindFile(pattern)) {
        return listed;
    }
    bool more = false;
    do {
        // The return value says whether another entry follows the one just loaded. The last entry
        // arrives with false, so it must be handled before the loop condition is tested; a plain
        // while loop would drop it.
        more = find.FindNextFile();
        listed.push_back({find.GetFileName(), find.MatchesMask(FILE_ATTRIBUTE_DIRECTORY) != 0});
        EXPECT_EQ(find.IsDots() != 0, listed.back().name == L"." || listed.back().name == L"..");
        // Overwritten for every entry, so the caller ends up with the path of the last one. An
        // empty listing leaves the string untouched.
        if (lastPath != nullptr) {
            *lastPath = find.GetFilePath();
        }
    } while (more);
    return listed;
}

class FileFindTest : public ::testing::Test {
protected:
    void SetUp() override { m_d = m_prefix.AddDrive('d'); }
    test::TestPrefix m_prefix;
    fs::path m_d;
};

} // namespace

TEST(Wildcard, MatchesAsTheListingDoes) {
    struct Case {
        std::wstring pattern;
        std::wstring name;
        bool matches;
    };
    // "*.*" also matches names without a dot, "?" needs exactly one character, and ";" is an
    // ordinary character rather than a separator. Case is ignored one character at a time, so "ß"
    // does not match "SS". "*a*b" on "xaybab" needs backtracking: the second star must grow from
    // "y" to "yba" to reach the final b.
    for (const Case& c : std::vector<Case>{
             {L"*.*", L"README", true},
             {L"*", L".profile", true},
             {L"*.ini", L"X.INI", true},
             {L"*.ini", L"x.ini.bak", false},
             {L"*Tarvok.TXT", L"LogTarvok.txt", true},
             {L"*Tarvok.TXT", L"Tarvok.txt", true},
             {L"*Tarvok.TXT", L"Tarvok.txt2", false},
             {L"a?c", L"abc", true},
             {L"a?c", L"ac", false},
             {L"*.ini;*.txt", L"a.ini", false},
             {L"*.ini;*.txt", L"a.ini;b.txt", true},
             {L"größe*", L"GRÖSSE", false},
             {L"größe*", L"GRÖßE.txt", true},
             {L"*a*b", L"xaybab", true},
         }) {
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches)
            << WideToUtf8(c.pattern) << " " << WideToUtf8(c.name);
    }
}

TEST_F(FileFindTest, ListsDotsFirstThenByUpperCasedNameWithTheLastEntryHandledOnce) {
    // b.txt and B.TXT are separate files here, so the host file system must be case-sensitive.
    test::TestPrefix::MakeTree(m_d / "T", {"b.txt", "A.txt", "c/", "_x", "a.TXT.bak", "B.TXT"});
    std::wstring lastPath;
    // Upper-casing puts "_" after the letters; lower-casing would put it before them. B.TXT and
    // b.txt are equal once upper-cased, yet their order is still fixed.
    EXPECT_EQ(List(L"D:\\T\\*.*", &lastPath), (std::vector<Listed>{{L".", true},
                                                                   {L"..", true},
                                                                   {L"A.txt", false},
                                                                   {L"a.TXT.bak", false},
                                                                   {L"B.TXT", false},
                                                                   {L"b.txt", false},
                                                                   {L"c", true},
                                                                   {L"_x", false}}));
    EXPECT_EQ(lastPath, L"D:\\T\\_x");
    // The folder is found whatever its case, and "." and ".." in the path are resolved, so the
    // reported path has the real spelling. The dot entries are missing because they don't match
    // *.txt.
    EXPECT_EQ(List(L"d:/t/./../T/*.txt", &lastPath),
              (std::vector<Listed>{{L"A.txt", false}, {L"B.TXT", false}, {L"b.txt", false}}));
    EXPECT_EQ(lastPath, L"D:\\T\\b.txt");
    EXPECT_EQ(List(L"D:\\*").front().name, L"T"); // no dots at a drive root
    EXPECT_EQ(List(L"D:\\T\\"), std::vector<Listed>{});
    EXPECT_EQ(List(L"D:\\missing\\*.*"), std::vector<Listed>{});
    // A pattern without wildcards still ignores case and can list more than one file.
    EXPECT_EQ(List(L"D:\\T\\b.txt"), (std::vector<Listed>{{L"B.TXT", false}, {L"b.txt", false}}));
}

TEST_F(FileFindTest, LeavesOutSpecialFilesAndLinksBackIntoTheWalk) {
    test::TestPrefix::MakeTree(m_d / "T", {"a.txt", "sub/b.txt", "other/c.txt"});
    ASSERT_EQ(mkfifo((m_d / "T" / "fifo").c_str(), 0600), 0);
    // "up" leads to a parent of sub and "self" to sub itself; following either would make a
    // recursive walk endless. "side" leads to a sibling, so it stays listed.
    fs::create_directory_symlink(m_d / "T", m_d / "T" / "sub" / "up");
    fs::create_directory_symlink(m_d / "T" / "sub", m_d / "T" / "sub" / "self");
    fs::create_directory_symlink(m_d / "T" / "other", m_d / "T" / "sub" / "side");
    fs::create_symlink(m_d / "T" / "a.txt", m_d / "T" / "sub" / "file-link");
    fs::create_symlink(m_d / "T" / "gone", m_d / "T" / "sub" / "dangling");
    EXPECT_EQ(
        List(L"D:\\T\\*.*"),
        (std::vector<Listed>{
            {L".", true}, {L"..", true}, {L"a.txt", false}, {L"other", true}, {L"sub", true}}));
    // A link to a file is listed as a file, while the dangling link is left out.
    EXPECT_EQ(List(L"D:\\T\\sub\\*.*"), (std::vector<Listed>{{L".", true},
                                                             {L"..", true},
                                                             {L"b.txt", false},
                                                             {L"file-link", false},
                                                             {L"side", true}}));
    // A link that came into the walk through another link is judged by the walked path too.
    fs::create_directory_symlink(m_d / "T" / "sub", m_d / "T" / "other" / "back");
    // "side" really is T/other, which does not lie below sub, so the real path alone would let
    // "back" through. The walked path has already passed sub, so "back" is left out.
    EXPECT_EQ(List(L"D:\\T\\sub\\side\\*"),
              (std::vector<Listed>{{L".", true}, {L"..", true}, {L"c.txt", false}}));
    // The prefix's own z: link leads to / and so back to everything.
    fs::create_directory_symlink("/", m_prefix.Prefix() / "dosdevices" / "z:");
    std::wstring devices = ToWindowsPath((m_prefix.Prefix() / "dosdevices").string());
    std::vector<Listed> listed = List(devices + L"\\*");
    EXPECT_EQ(std::count(listed.begin(), listed.end(), Listed{L"z:", true}), 0);
    // Shows that the listing worked, so the zero count for z: does not come from an empty result.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), Listed{L"d:", true}), 1);
}

TEST_F(FileFindTest, PatternsOfMaxPathCharactersListNothing) {
    std::wstring base = L"D:\\";
    // "D:\" + name + "\*" is exactly 259 characters, one more makes 260.
    std::wstring name(254, L'n');
    test::TestPrefix::MakeTree(m_d / WideToUtf8(name), {"f"});
    // 3 + 254 + 2 = 259 characters, one below MAX_PATH; the entries are the two dots and f.
    EXPECT_EQ(List(base + name + L"\\*").size(), 3u);
    // This would match f, so the empty result comes from the length of 260 alone.
    EXPECT_EQ(List(base + name + L"\\f*").size(), 0u);
    EXPECT_EQ(List(base + name + L"\\**").size(), 0u);
}

// A walk keeps its folders open, opens each from its parent and reads a folder listed twice in
// a row once; it lists what separate listings list, and sizes come through the open folder.
TEST_F(FileFindTest, AWalkListsWhatSeparateListingsList) {
    test::TestPrefix::MakeTree(m_d / "T", {"b.txt", "A.txt", "c/Y.INI", "c/d/e.txt", "_x"});
    test::TestPrefix::WriteFile(m_d / "T" / "c" / "x.ini", "123");
    fs::create_directory_symlink(m_d / "T", m_d / "T" / "c" / "up");
    // The order matters: it goes down, back up, repeats folders both in a row and later on,
    // changes case, and meets a missing folder midway. The path through "up" is named outright,
    // although listing c leaves that link out.
    const std::vector<std::wstring> patterns = {
        L"D:\\T\\*.txt",    L"D:\\T\\*.*",     L"D:\\T\\c\\*.ini",        L"D:\\T\\c\\*.*",
        L"D:\\T\\c\\d\\*",  L"D:\\t\\C\\*.*",  L"D:\\T\\c\\..\\*.txt",    L"D:\\*",
        L"D:\\T\\c\\d\\*",  L"D:\\missing\\*", L"D:\\T\\c\\up\\c\\*.ini", L"D:\\T\\c\\*.*",
        L"D:\\T\\c\\*.ini",
    };
    // Listed before the scope exists, as the baseline for the walk.
    std::vector<std::vector<Listed>> apart;
    for (const std::wstring& pattern : patterns) {
        apart.push_back(List(pattern));
    }
    std::vector<std::vector<Listed>> walked;
    {
        // List is not told about this object; it takes effect by being alive, until the block
        // ends.
        FolderHandleScope walk;
        for (const std::wstring& pattern : patterns) {
            walked.push_back(List(pattern));
        }
        WIN32_FILE_ATTRIBUTE_DATA data;
        ASSERT_TRUE(GetFileAttributesExW(L"D:\\T\\c\\x.ini", GetFileExInfoStandard, &data));
        EXPECT_EQ(data.nFileSizeLow, 3u);
        EXPECT_TRUE(GetFileAttributesExW(L"D:\\T\\c\\X.INI", GetFileExInfoStandard, &data));
        // A.txt lies in T, not in c, the folder listed last, so the lookup must not depend on the
        // latest folder.
        EXPECT_TRUE(GetFileAttributesExW(L"D:\\T\\A.txt", GetFileExInfoStandard, &data));
        EXPECT_FALSE(GetFileAttributesExW(L"D:\\T\\c\\gone", GetFileExInfoStandard, &data));
    }
    EXPECT_EQ(walked, apart);
    // Pins one real result, since two equally wrong sets of listings would also compare equal.
    EXPECT_EQ(apart[2], (std::vector<Listed>{{L"x.ini", false}, {L"Y.INI", false}}));
}
