#include "pack/ArchiveWriter.h"

#include "ArchiveCheck.h"
#include "TestPrefix.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;
using Result = ArchiveWriter::Result;

namespace {

class ArchiveWriterTest : public ::testing::Test {
protected:
    void SetUp() override { m_d = m_prefix.AddDrive('d'); }
    fs::path Archive() const { return m_d / "out.zip"; }

    test::TestPrefix m_prefix;
    fs::path m_d;
};

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day;
    tm.tm_hour = hour, tm.tm_min = minute, tm.tm_sec = second, tm.tm_isdst = -1;
    return std::mktime(&tm);
}

} // namespace

TEST(EntryName, DropsColonsAndLeadingBackslashes) {
    struct Case {
        std::wstring path;
        std::wstring entry;
    };
    for (const Case& c : std::vector<Case>{
             {L"D:\\Data\\Config\\a.ini", L"D\\Data\\Config\\a.ini"},
             {L"D:\\x.ini", L"D\\x.ini"},
             {L"\\\\server\\share\\a.ini", L"server\\share\\a.ini"},
             {L"C:a:b", L"Cab"},
         }) {
        EXPECT_EQ(MakeEntryName(c.path), c.entry);
    }
}

TEST_F(ArchiveWriterTest, StoresWholeFilesAndLeavesOutWhatItCannotRead) {
    test::TestPrefix::WriteFile(m_d / "T" / "a.txt", "alpha");
    test::TestPrefix::WriteFile(m_d / "T" / "empty.txt");
    test::TestPrefix::WriteFile(m_d / "T" / "bad.bin", std::string(200000, 'b'));
    test::TestPrefix::WriteFile(m_d / "T" / "later.txt", "later");
    test::TestPrefix::MakeDir(m_d / "T" / "sub");
    ASSERT_EQ(mkfifo((m_d / "T" / "pipe").c_str(), 0600), 0);
    std::time_t stamp = LocalTime(2024, 6, 15, 12, 34, 56);
    utimbuf times{stamp, stamp};
    utime((m_d / "T" / "a.txt").c_str(), &times);

    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(L"D:\\out.zip", false));
    struct Case {
        std::wstring file;
        Result result;
    };
    for (const Case& c : std::vector<Case>{
             {L"D:\\T\\a.txt", Result::Added},
             {L"D:\\T\\empty.txt", Result::Added},
             {L"D:\\T\\sub", Result::NotAdded},
             {L"D:\\T\\missing.txt", Result::NotAdded},
             {L"D:\\T\\pipe", Result::NotAdded},
             {L"D:\\out.zip", Result::NotAdded},
             {L"d:\\OUT.ZIP", Result::NotAdded},
         }) {
        EXPECT_EQ(writer.AddFile(MakeEntryName(c.file), c.file), c.result);
    }
    ArchiveWriter::FailNextReadAfter(70000);
    EXPECT_EQ(writer.AddFile(L"D\\T\\bad.bin", L"D:\\T\\bad.bin"), Result::NotAdded);
    EXPECT_EQ(writer.AddFile(L"D\\T\\later.txt", L"D:\\T\\later.txt"), Result::Added);
    EXPECT_EQ(writer.AddFile(L"root.txt", L"D:\\T\\later.txt"), Result::Added);
    ASSERT_TRUE(writer.Close());

    test::ArchiveCheck check =
        test::CheckArchive(Archive(), {{"D/T/a.txt", m_d / "T" / "a.txt"},
                                       {"D/T/empty.txt", m_d / "T" / "empty.txt"},
                                       {"D/T/later.txt", m_d / "T" / "later.txt"}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_TRUE(check.unzipValid) << check.output;
    EXPECT_EQ(check.entries, (std::vector<std::string>{"D/", "D/T/", "D/T/a.txt", "D/T/empty.txt",
                                                       "D/T/later.txt", "root.txt"}));
    EXPECT_EQ(check.times["D/T/a.txt"], (std::vector<int>{2024, 6, 15, 12, 34, 56}));
}

TEST_F(ArchiveWriterTest, AFullDiskOrAMissingFolderGivesNoArchive) {
    fs::create_symlink("/dev/full", m_d / "full.zip");
    test::TestPrefix::WriteFile(m_d / "a.txt", std::string(100000, 'a'));
    {
        ArchiveWriter writer;
        if (writer.Open(L"D:\\full.zip", false)) {
            writer.AddFile(L"D\\a.txt", L"D:\\a.txt");
            writer.AddFile(L"D\\b.txt", L"D:\\a.txt");
            EXPECT_FALSE(writer.Close());
        }
        EXPECT_TRUE(writer.HasFailed());
        writer.Discard();
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_d / "full.zip")));
    ArchiveWriter writer;
    EXPECT_FALSE(writer.Open(L"D:\\missing\\out.zip", false));
    EXPECT_EQ(writer.AddFile(L"D\\a.txt", L"D:\\a.txt"), Result::ArchiveFailed);
}

TEST_F(ArchiveWriterTest, SeventyThousandFilesMakeAValidArchive) {
    for (int folder = 0; folder < 70; ++folder) {
        for (int file = 0; file < 1000; ++file) {
            test::TestPrefix::WriteFile(m_d / "many" / std::to_string(folder) /
                                            (std::to_string(file) + ".txt"),
                                        std::to_string(file));
        }
    }
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(L"D:\\out.zip", false));
    for (int folder = 0; folder < 70; ++folder) {
        for (int file = 0; file < 1000; ++file) {
            std::wstring path =
                L"D:\\many\\" + std::to_wstring(folder) + L"\\" + std::to_wstring(file) + L".txt";
            ASSERT_EQ(writer.AddFile(MakeEntryName(path), path), Result::Added);
        }
    }
    ASSERT_TRUE(writer.Close());
    test::ArchiveCheck check = test::CheckArchive(Archive());
    EXPECT_TRUE(check.valid);
    EXPECT_TRUE(check.unzipValid);
    EXPECT_EQ(check.entries.size(), 70000u + 70u + 2u); // files, their folders, D/ and D/many/
}

TEST_F(ArchiveWriterTest, FilesOfFourGigabytesNeedZip64) {
    // Without ZIP64 the file is refused before anything is read; the packing tests store one
    // with ZIP64 through the whole run.
    fs::path big = test::TestPrefix::WriteFile(m_d / "big.bin");
    fs::resize_file(big, 4ull << 30);
    test::TestPrefix::WriteFile(m_d / "small.txt", "small");
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(L"D:\\out.zip", false));
    EXPECT_EQ(writer.AddFile(L"D\\big.bin", L"D:\\big.bin"), Result::NotAdded);
    EXPECT_EQ(writer.AddFile(L"D\\small.txt", L"D:\\small.txt"), Result::Added);
    ASSERT_TRUE(writer.Close());
    test::ArchiveCheck check = test::CheckArchive(Archive());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.entries, (std::vector<std::string>{"D/", "D/small.txt"}));
}
