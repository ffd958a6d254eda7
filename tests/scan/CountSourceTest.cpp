/*
 * Checks how ZipJob::CountSource fills a source's file count and size in kB, and how FormatSizeKB,
 * IsEmptySource and IsLargeSource judge those numbers. The fixture adds one source to a job and
 * points it at a folder on drive D of a test prefix. The tests put files of chosen sizes there,
 * call CountSource with the source's index and read the result from the source itself. The last
 * test needs neither files nor the fixture.
 */
#include "TestPrefix.h"
#include "job/ZipJob.h"
#include "scan/SizeText.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class CountSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_d = m_prefix.AddDrive('d');
        m_job.m_strDataDir = L"D:\\Daten\\";
        m_job.AddSource(L"Probe", L"%DATEN%\\Probe\\", L"*.*", L"", false, true, true, true);
        // The source just added is the last one, so this index holds however many sources a new
        // ZipJob starts with.
        m_index = static_cast<int>(m_job.m_sources.size()) - 1;
    }
    ZipSource& Probe() { return m_job.m_sources[static_cast<std::size_t>(m_index)]; }
    void WriteSized(const std::string& name, std::uintmax_t size) {
        fs::path file = test::TestPrefix::WriteFile(m_d / "Daten" / "Probe" / name);
        // Whatever WriteFile put in is cut or padded with zeros to exactly `size` bytes. Padding
        // normally takes no disk blocks, which keeps the 5 GiB case cheap.
        fs::resize_file(file, size);
    }

    test::TestPrefix m_prefix;
    fs::path m_d;
    ZipJob m_job;
    int m_index = 0;
};

} // namespace

TEST_F(CountSourceTest, CountsFilesAndSumsTheirSizes) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::uintmax_t>> files;
        std::uint32_t count;
        double sizeKB;
        std::wstring text;
    };
    // Sizes are in units of 1024 bytes: 1536 bytes give 1.5 kB, and two files of 2^29 bytes give
    // 1048576 kB, shown as 1.00 GB. One of those two lies in a subfolder, so the count must
    // descend.
    for (const Case& c : std::vector<Case>{
             {"missing directory", {}, 0, 0.0, L"0.00 kB"},
             {"one file of 1536 bytes", {{"a.bin", 1536}}, 1, 1.5, L"1.50 kB"},
             {"files of size 0", {{"a", 0}, {"b", 0}}, 2, 0.0, L"0.00 kB"},
             {"exactly 1 GiB",
              {{"a", 1ull << 29}, {"sub/b", 1ull << 29}},
              2,
              1048576.0,
              L"1.00 GB"},
             {"a sparse file of 5 GiB", {{"big", 5ull << 30}}, 1, 5242880.0, L"5.00 GB"},
         }) {
        SCOPED_TRACE(c.name);
        // Clears the files of the case before. With an empty file list nothing makes the folder
        // again, which is the "missing directory" case.
        fs::remove_all(m_d / "Daten");
        for (const auto& [name, size] : c.files) {
            WriteSized(name, size);
        }
        // Stale numbers, so that a result of 0 must have been written by CountSource and not just
        // left standing.
        Probe().m_nFileCount = 99;
        Probe().m_dSizeKB = 99;
        m_job.CountSource(m_index);
        EXPECT_EQ(Probe().m_nFileCount, c.count);
        EXPECT_EQ(Probe().m_dSizeKB, c.sizeKB);
        EXPECT_EQ(FormatSizeKB(Probe().m_dSizeKB), c.text);
        EXPECT_EQ(IsEmptySource(Probe()), c.count == 0);
    }
}

TEST_F(CountSourceTest, ReachesTheDirectoryThroughEverySpelling) {
    WriteSized("a.bin", 2048);
    // The same folder in other letter case, with forward or doubled slashes, without the last
    // backslash and with leading blanks.
    for (const wchar_t* path :
         {L"%DATEN%\\Probe\\", L"d:\\DATEN\\probe", L"D:/Daten/Probe//", L"  %daten%\\PROBE\\"}) {
        Probe().m_strPath = path;
        Probe().m_nFileCount = 0;
        m_job.CountSource(m_index);
        EXPECT_EQ(Probe().m_nFileCount, 1u);
        EXPECT_EQ(Probe().m_dSizeKB, 2.0);
    }
    // The loop leaves the count at 1, so the 0 expected below shows that a source without a
    // directory is reset.
    Probe().m_strPath = L"%APPDATA%\\Probe\\";
    m_job.m_bClassic = true; // left unexpanded: no directory
    m_job.CountSource(m_index);
    EXPECT_EQ(Probe().m_nFileCount, 0u);
}

TEST_F(CountSourceTest, IndexesOutsideTheJobChangeNothing) {
    WriteSized("a.bin", 10);
    // The nearest indexes on either side of the valid range. The file written above would show up
    // as a count of 1 if one of them reached the source.
    for (int index : {-1, static_cast<int>(m_job.m_sources.size())}) {
        m_job.CountSource(index);
    }
    EXPECT_EQ(Probe().m_nFileCount, 0u);
    m_job.CountSource(m_index); // not selected, counted all the same
    EXPECT_EQ(Probe().m_nFileCount, 1u);
}

TEST(SizeText, RangesAndRounding) {
    struct Case {
        double sizeKB;
        std::wstring text;
    };
    // The unit is chosen before rounding, so 1023.999 stays in kB and prints as 1024.00. Each unit
    // starts at a power of 1024, and from 1024^3 = 1073741824 kB on the text is empty.
    for (const Case& c : std::vector<Case>{
             {0, L"0.00 kB"},
             {1.5, L"1.50 kB"},
             {1023.999, L"1024.00 kB"},
             {1024, L"1.00 MB"},
             {1536, L"1.50 MB"},
             {1048575, L"1024.00 MB"},
             {1048576, L"1.00 GB"},
             {1073741823.9, L"1024.00 GB"},
             {1073741824, L""},
             {5e12, L""},
         }) {
        EXPECT_EQ(FormatSizeKB(c.sizeKB), c.text) << c.sizeKB;
    }
    ZipSource source;
    // The limit itself does not count as large: 50000.0 is not, 50000.5 is.
    for (auto [sizeKB, large] : {std::pair{50000.0, false}, {50000.5, true}, {0.0, false}}) {
        source.m_dSizeKB = sizeKB;
        EXPECT_EQ(IsLargeSource(source), large) << sizeKB;
    }
}
