/*
 * Drives ArchiveWriter through whole archives and checks its results, its entry names and its
 * entry times. Files made under m_d are what the writer reaches as D:\, so a test prepares them
 * through one path and adds them through the other. The order of calls is Open, then AddFile or
 * AddDeflated, then Close; CheckArchive reads an archive back after Close, since until then it
 * does not have its name. Entry names and times are also tested alone, through MakeEntryName and
 * ArchiveEntryTime.
 */
#include "pack/ArchiveWriter.h"

#include "ArchiveCheck.h"
#include "ArchiveWriterFixture.h"
#include "Fixtures.h"
#include "HostScene.h"
#include "InjectedFaults.h"
#include "TestPrefix.h"
#include "pack/Deflate.h"
#include "platform/win/FileApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using Result = ArchiveWriter::Result;

// A colon goes when it follows the drive letter, and later ones stay: C:a:b becomes Ca:b. In the
// last row 0xDCFF is half of a surrogate pair, which has no valid encoding, so U+FFFD takes its
// place.
TEST(EntryName, DropsTheDrivesColonAndLeadingBackslashes) {
    struct Case {
        std::wstring path;
        std::wstring entry;
    };
    for (const Case& c : std::vector<Case>{
             {L"D:\\Data\\Config\\a.ini", L"D\\Data\\Config\\a.ini"},
             {L"D:\\x.ini", L"D\\x.ini"},
             {L"\\\\server\\share\\a.ini", L"server\\share\\a.ini"},
             {L"C:a:b", L"Ca:b"},
             // A colon is legal in a host name: a:b.ini is not stored as ab.ini.
             {L"D:\\Daten\\a:b.ini", L"D\\Daten\\a:b.ini"},
             {std::wstring(L"D:\\x") + wchar_t(0xDCFF) + L".ini", L"D\\x\uFFFD.ini"},
         }) {
        EXPECT_EQ(MakeEntryName(c.path), c.entry);
    }
}

// A file that fails, whether at once or halfway through its data, must cost the archive nothing
// but that file: entries added before and after it still have to check out.
TEST_F(ArchiveWriterTest, StoresWholeFilesAndLeavesOutWhatItCannotRead) {
    test::TestPrefix::WriteFile(m_d / "T" / "a.txt", "alpha");
    test::TestPrefix::WriteFile(m_d / "T" / "empty.txt");
    test::TestPrefix::WriteFile(m_d / "T" / "bad.bin", std::string(200000, 'b'));
    test::TestPrefix::WriteFile(m_d / "T" / "later.txt", "later");
    test::TestPrefix::MakeDir(m_d / "T" / "sub");
    // DOS times count seconds in steps of two, so an even second comes back exactly as it was set.
    test::SetModifiedTime(m_d / "T" / "a.txt", LocalTime(2024, 6, 15, 12, 34, 56));

    test::InjectedFaults faults;
    // Declared before the writer, so it is destroyed after it and the faults stay in place for the
    // writer's whole life.
    ArchiveFaults::Scope injected(faults);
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
             {L"d:\\t\\a.txt", Result::Added}, // the folder as the user typed it
         }) {
        // The source is found whatever its case, but the entry keeps the spelling it was given.
        // The last row therefore gets folder entries of its own, d/ and d/t/, beside D/ and D/T/.
        EXPECT_EQ(writer.AddFile(MakeEntryName(c.file), c.file), c.result);
    }
    // 70000 of 200000 bytes makes the read fail in the middle of the file, when part of it has
    // already been read.
    faults.FailNextReadAfter(70000);
    EXPECT_EQ(writer.AddFile(L"D\\T\\bad.bin", L"D:\\T\\bad.bin"), Result::NotAdded);
    EXPECT_EQ(writer.AddFile(L"D\\T\\later.txt", L"D:\\T\\later.txt"), Result::Added);
    // The entry's name and the source path are independent: a name without a backslash goes to the
    // root and gets no folder entry.
    EXPECT_EQ(writer.AddFile(L"root.txt", L"D:\\T\\later.txt"), Result::Added);
    ASSERT_TRUE(writer.Close());

    test::ArchiveCheck check =
        test::CheckArchive(Archive(), {{"D/T/a.txt", m_d / "T" / "a.txt"},
                                       {"D/T/empty.txt", m_d / "T" / "empty.txt"},
                                       {"D/T/later.txt", m_d / "T" / "later.txt"}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_TRUE(check.unzipValid) << check.output;
    // The order counts. Folder entries come before the first file that needs them and are not
    // repeated, so later.txt follows without a second D/ or D/T/, and bad.bin leaves no trace. The
    // extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(check.entries,
              (std::vector<std::string>{"D/", "D/T/", "D/T/a.txt", "D/T/empty.txt", "d/", "d/t/",
                                        "d/t/a.txt", "D/T/later.txt", "root.txt"}));
    EXPECT_EQ(check.times["D/T/a.txt"], (std::vector<int>{2024, 6, 15, 12, 34, 56}));
}

// Writes the same files twice, once through AddFile and once through DeflateFile and AddDeflated,
// and expects two identical archives, headers included.
TEST_F(ArchiveWriterTest, AFileDeflatedAwayFromTheArchiveIsStoredByteForByte) {
    std::string text;
    // Just over 3 MiB: below the 16 MiB limit given to DeflateFile in the loop, above the 1 MiB
    // limit given at the end. The changing number keeps the lines from being all alike.
    while (text.size() < (3 << 20)) {
        text += "G01 X12.500 Y-3.250 F" + std::to_string(text.size() % 9973) + "\r\n";
    }
    test::TestPrefix::WriteFile(m_d / "T" / "empty.txt");
    test::TestPrefix::WriteFile(m_d / "T" / "a.ini", "[Setup]\r\nName=1\r\n");
    test::TestPrefix::WriteFile(m_d / "T" / "sub" / "noise.bin", test::Noise(300000));
    test::TestPrefix::WriteFile(m_d / "T" / "sub" / "deep" / "run.log", text);
    test::TestPrefix::WriteFile(m_d / "T" / "Setup a+b.txt", "a plus and spaces");
    test::SetModifiedTime(m_d / "T" / "a.ini", LocalTime(2024, 6, 15, 12, 34, 56));
    const std::vector<std::wstring> files = {L"D:\\T\\empty.txt", L"D:\\T\\a.ini",
                                             L"D:\\T\\sub\\noise.bin", L"D:\\T\\sub\\deep\\run.log",
                                             L"D:\\T\\Setup a+b.txt"};
    // Lengths of the files' contents, in the order of `files`. They are compared with
    // deflated.bytes, which thus counts what was read and not what deflate made of it.
    const std::vector<std::uint64_t> sizes = {0, 17, 300000, text.size(), 17};
    for (bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64 ? "ZIP64" : "no ZIP64");
        ArchiveWriter direct;
        ASSERT_TRUE(direct.Open(L"D:\\direct.zip", zip64));
        for (const std::wstring& file : files) {
            ASSERT_EQ(direct.AddFile(MakeEntryName(file), file), Result::Added);
        }
        ASSERT_TRUE(direct.Close());

        ArchiveWriter raw;
        ASSERT_TRUE(raw.Open(L"D:\\raw.zip", zip64));
        // Filled on the deflating thread and read here. The join before each further use orders
        // the two, so no lock is needed.
        std::vector<std::uint64_t> looks;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::wstring& file = files[i];
            // Deflated on a thread of its own, as the packing run's workers do.
            ArchiveWriter::DeflatedFile deflated;
            // Joined within the same statement, so the locals captured by reference outlive the
            // thread and `deflated` is complete before it is looked at.
            std::thread([&] {
                WholeDeflater deflater;
                deflated = ArchiveWriter::DeflateFile(
                    MakeEntryName(file), file, raw.GetRules(), {}, 16 << 20, nullptr,
                    [&looks](std::uint64_t bytes) {
                        looks.push_back(bytes);
                        return true;
                    },
                    deflater);
            }).join();
            ASSERT_EQ(deflated.outcome, ArchiveWriter::DeflatedFile::Outcome::InMemory);
            EXPECT_EQ(deflated.bytes, sizes[i]);
            ASSERT_EQ(raw.AddDeflated(MakeEntryName(file), deflated), Result::Added);
        }
        ASSERT_TRUE(raw.Close());
        // The reading handler heard each piece of 64 kB, and once more at each file's end.
        std::size_t pieces = 0;
        for (std::uint64_t size : sizes) {
            // Pieces rounded up, plus the call at the end: 0 bytes give 0 + 1 = 1, 17 bytes give 1
            // + 1 = 2, and 300000 bytes give 5 + 1 = 6.
            pieces += (size + 0xFFFF) / 0x10000 + 1;
        }
        EXPECT_EQ(looks.size(), pieces);
        EXPECT_EQ(test::ReadBytes(m_d / "raw.zip"), test::ReadBytes(m_d / "direct.zip"));
    }
    // Both passes write to the same names, so this is the archive of the last pass, the one with
    // ZIP64.
    test::ArchiveCheck check = test::CheckArchive(
        m_d / "raw.zip", {{"D/T/sub/deep/run.log", m_d / "T" / "sub" / "deep" / "run.log"}});
    EXPECT_TRUE(check.valid) << check.output;

    ArchiveWriter writer;
    // Opened for its rules alone: nothing is added to it and it is not closed.
    ASSERT_TRUE(writer.Open(L"D:\\out.zip", false));
    WholeDeflater deflater;
    // Larger than the memory it may take, the file is left to AddFile; the archive is not.
    EXPECT_EQ(ArchiveWriter::DeflateFile(L"D\\T\\run.log", L"D:\\T\\sub\\deep\\run.log",
                                         writer.GetRules(), {}, 1 << 20, nullptr, nullptr, deflater)
                  .outcome,
              ArchiveWriter::DeflatedFile::Outcome::ForAddFile);
    EXPECT_EQ(ArchiveWriter::DeflateFile(L"D\\out.zip", L"D:\\out.zip", writer.GetRules(), {},
                                         16 << 20, nullptr, nullptr, deflater)
                  .outcome,
              ArchiveWriter::DeflatedFile::Outcome::NotAdded);
}

// AddFile must store one state of the file or none. A file written over during its first read is
// read again; one written over in the second read too is given up.
TEST_F(ArchiveWriterTest, AFileWrittenOverWhileItIsReadIsNeverStoredAsAMix) {
    // The file changes once its read is a quarter through (told by the reading handler): written
    // over in place with other bytes of the same size, as a database rewrites its pages, or
    // grown, as a log grows.
    constexpr std::size_t kSize = 1 << 20;
    const std::string before = test::Noise(kSize);
    const std::string after(kSize, 'n');
    struct Case {
        const char* name;
        int rewrites; // how many reads see the file written over
        std::size_t growth;
        Result result;
        std::string stored; // when added
    };
    // In the first row the second read finds the file at rest and stores the new bytes. The last
    // row expects the old bytes with the added ones behind them.
    for (const Case& c : std::vector<Case>{
             {"written over during the first read", 1, 0, Result::Added, after},
             {"written over during both reads", 2, 0, Result::NotAdded, ""},
             {"grown during the read", 0, 1000, Result::Added, before + std::string(1000, 'g')},
         }) {
        SCOPED_TRACE(c.name);
        fs::path file = test::TestPrefix::WriteFile(m_d / "db.bin", before);
        std::time_t past = LocalTime(2020, 1, 1, 0, 0, 0);
        // A time well in the past, so that the times set by the rewrites below differ from it.
        test::SetModifiedTime(file, past);
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Open(L"D:\\out.zip", false));
        int rewrites = c.rewrites;
        std::size_t growth = c.growth;
        bool changedInThisRead = false;
        writer.SetReadingHandler([&](std::uint64_t read) {
            // A count of 0 marks the start of a read and clears the flag, which allows one change
            // per read. Without this the second read would go undisturbed and the case of two
            // rewrites would end as Added.
            changedInThisRead = changedInThisRead && read > 0;
            if (read >= kSize / 4 && !changedInThisRead && (rewrites > 0 || growth > 0)) {
                changedInThisRead = true;
                if (rewrites > 0) {
                    // Other bytes each time, each with a time of its own (not left to the
                    // clock's grain).
                    const std::string& bytes = rewrites-- == c.rewrites ? after : before;
                    // With two rewrites, the first writes `after` and sets past + 2, the second
                    // writes `before` and sets past + 1. The file then ends with its first
                    // contents, yet the second read still met both states.
                    EXPECT_TRUE(test::OverwriteAt(file, 0, bytes));
                    test::SetModifiedTime(file, past + rewrites + 1);
                } else {
                    EXPECT_TRUE(test::OverwriteAt(file, kSize, std::string(growth, 'g')));
                    // Grows once, so a further read would find the file unchanged.
                    growth = 0;
                }
            }
            return true;
        });
        EXPECT_EQ(writer.AddFile(L"db.bin", L"D:\\db.bin"), c.result);
        ASSERT_TRUE(writer.Close());
        test::ArchiveCheck check = test::CheckArchive(Archive());
        EXPECT_TRUE(check.valid) << check.output;
        // A file given up leaves no entry, and the archive still closes as a valid, empty one.
        EXPECT_EQ(check.entries.size(), c.result == Result::Added ? 1u : 0u);
        if (c.result == Result::Added) {
            // The expected bytes go into a file of their own, outside D:, so the comparison does
            // not depend on what db.bin holds by now.
            fs::path stored = test::TestPrefix::WriteFile(m_prefix.Root() / "stored", c.stored);
            EXPECT_TRUE(test::CheckArchive(Archive(), {{"db.bin", stored}}).valid)
                << "the entry holds another state of the file";
        }
        fs::remove(Archive());
    }
}

// Looks into the target's folder while the archive is being written, after it is closed and after
// it is discarded.
TEST_F(ArchiveWriterTest, TheArchiveHasNoNameUntilItIsWhole) {
    test::TestPrefix::WriteFile(m_d / "T" / "a.txt", "alpha");
    test::TestPrefix::MakeDir(m_d / "out");
    {
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Open(L"D:\\out\\TarvokZIP.zip", false));
        EXPECT_EQ(writer.AddFile(L"D\\T\\a.txt", L"D:\\T\\a.txt"), Result::Added);
        // Taken after a file was added and before Close, when the archive already has contents but
        // must not yet show under its name.
        std::vector<std::string> during = FolderEntries(m_d / "out");
        if (test::SceneMakesUnnamedFiles()) {
            // Until it is closed, nothing in the folder can be seen, blocked, guessed or left.
            EXPECT_EQ(during, std::vector<std::string>{});
        } else {
            // Without unnamed files (every Windows file system), until it is closed the folder
            // holds one hidden stand-in of a name that cannot be guessed, marked for deletion.
            ASSERT_EQ(during.size(), 1u);
            EXPECT_TRUE(during[0].starts_with(".~") && during[0].ends_with(".tmp")) << during[0];
        }
        ASSERT_TRUE(writer.Close());
    }
    EXPECT_EQ(FolderEntries(m_d / "out"), std::vector<std::string>{"TarvokZIP.zip"});
    EXPECT_TRUE(test::CheckArchive(m_d / "out" / "TarvokZIP.zip").valid);
    {
        ArchiveWriter writer; // dropped unfinished, as a cancelled run does
        ASSERT_TRUE(writer.Open(L"D:\\out\\other.zip", false));
        writer.AddFile(L"D\\T\\a.txt", L"D:\\T\\a.txt");
        writer.Discard();
    }
    EXPECT_EQ(FolderEntries(m_d / "out"), std::vector<std::string>{"TarvokZIP.zip"});
}

TEST_F(ArchiveWriterTest, EveryNameTheFileSystemTakesIsWritten) {
    test::TestPrefix::WriteFile(m_d / "T" / "a.txt", "alpha");
    for (std::size_t length : {5u, 242u, 246u, 255u}) { // 255: the longest name a folder takes
        std::string name = std::string(length - 4, 'n') + ".zip";
        fs::path folder = m_d / ("o" + std::to_string(length));
        test::TestPrefix::MakeDir(folder);
        std::wstring target =
            L"D:\\" + folder.filename().wstring() + L"\\" + std::wstring(name.begin(), name.end());
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Open(target, false)) << length;
        EXPECT_EQ(writer.AddFile(L"a.txt", L"D:\\T\\a.txt"), Result::Added);
        EXPECT_TRUE(writer.Close()) << length;
        EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{name});
    }
}

// A DOS date keeps the year as 7 bits counted from 1980, so it ends at 2107, and its last second
// is 58. Times outside are moved to the nearer end. Cut to 7 bits instead, 2200 would be 220 - 128
// = 92 years after 1980, which is 2072.
TEST(EntryTime, StaysWithinWhatADosTimeHolds) {
    struct Case {
        const char* name;
        std::time_t modified;
        std::vector<int> stored; // y m d H M S
    };
    const std::vector<int> earliest = {1980, 1, 1, 0, 0, 0};
    const std::vector<int> latest = {2107, 12, 31, 23, 59, 58};
    for (const Case& c : std::vector<Case>{
             {"1970", 0, earliest},
             {"before 1980", LocalTime(1979, 12, 31, 23, 59, 59), earliest},
             {"far past", std::numeric_limits<std::time_t>::min(), earliest},
             {"1980", LocalTime(1980, 1, 1, 0, 0, 0), earliest},
             {"an ordinary day", LocalTime(2024, 6, 15, 12, 34, 56), {2024, 6, 15, 12, 34, 56}},
             {"2107", LocalTime(2107, 12, 31, 23, 59, 58), latest},
             {"2200 (no wrap to 2072)", LocalTime(2200, 1, 1, 0, 0, 0), latest},
             {"year 10000", 253402300800, latest},
             {"far future", std::numeric_limits<std::time_t>::max(), latest},
         }) {
        // The smallest and largest time_t are included because seconds turned into ticks of 100 ns
        // overflow 64 bits there; an overflow could land on the wrong end of the range.
        std::tm t = ArchiveEntryTime(win::FileTimeFromUnix(c.modified, 0));
        // tm counts years from 1900 and months from 0: June 2024 is held as 124 and 5.
        EXPECT_EQ((std::vector<int>{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                                    t.tm_sec}),
                  c.stored)
            << c.name;
    }
}

// The same limits seen through a whole archive: a time out of range changes the stored time and
// does not keep the file out.
TEST_F(ArchiveWriterTest, FarFutureAndPastFilesAreStoredWithClampedTimes) {
    fs::path future = test::TestPrefix::WriteFile(m_d / "T" / "future.txt", "future");
    fs::path past = test::TestPrefix::WriteFile(m_d / "T" / "past.txt", "past");
    test::SetModifiedTime(future, LocalTime(2200, 1, 1, 0, 0, 0));
    test::SetModifiedTime(past, 0);
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(L"D:\\out.zip", false));
    EXPECT_EQ(writer.AddFile(L"future.txt", L"D:\\T\\future.txt"), Result::Added);
    EXPECT_EQ(writer.AddFile(L"past.txt", L"D:\\T\\past.txt"), Result::Added);
    ASSERT_TRUE(writer.Close());
    test::ArchiveCheck check = test::CheckArchive(Archive());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.times["future.txt"], (std::vector<int>{2107, 12, 31, 23, 59, 58}));
    EXPECT_EQ(check.times["past.txt"], (std::vector<int>{1980, 1, 1, 0, 0, 0}));
}

// The entry cut off must show neither in the listing nor as stray bytes that would make the
// archive invalid; small.txt has to come through whole.
TEST_F(ArchiveWriterTest, AnEntryThatWouldNeedZip64IsCutOff) {
    WriteWithAnEntryCutOff();
    test::ArchiveCheck check =
        test::CheckArchive(Archive(), {{"small.txt", m_d / "T" / "small.txt"}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_TRUE(check.unzipValid) << check.output;
    EXPECT_EQ(check.entries, std::vector<std::string>{"small.txt"});
}

TEST_F(ArchiveWriterTest, FilesThatCouldDeflateToFourGigabytesNeedZip64) {
    // Without ZIP64 a file is refused before anything is read when deflate could make 4 GiB of
    // it; the packing tests store one with ZIP64 through the whole run.
    test::TestPrefix::WriteFile(m_d / "small.txt", "small");
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(L"D:\\out.zip", false));
    // 4 GiB is one more than 32 bits hold, and 4 GiB - 1 is 0xFFFFFFFF, the value that marks a
    // ZIP64 field. 4 GiB - 2 MiB is 4292870144, which would fit, so its refusal rests on how far
    // deflate might grow the data.
    for (std::uint64_t size : {4ull << 30, (4ull << 30) - 1, (4ull << 30) - (2ull << 20)}) {
        fs::path big = test::TestPrefix::WriteFile(m_d / "big.bin");
        // Sets the length without writing the data. The file reads as zeros, which would deflate
        // to very little, but the refusal goes by the size and not by the contents.
        fs::resize_file(big, size);
        EXPECT_EQ(writer.AddFile(L"D\\big.bin", L"D:\\big.bin"), Result::NotAdded) << size;
    }
    // After three refusals the writer must still take a file, and D/ must be listed just once.
    EXPECT_EQ(writer.AddFile(L"D\\small.txt", L"D:\\small.txt"), Result::Added);
    ASSERT_TRUE(writer.Close());
    test::ArchiveCheck check = test::CheckArchive(Archive());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.entries, (std::vector<std::string>{"D/", "D/small.txt"}));
}
