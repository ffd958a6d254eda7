#include "ArchiveCheck.h"
#include "ArchiveWriterFixture.h"
#include "HostCommand.h"
#include "ScopedFuseMirror.h"
#include "ScopedLoopImage.h"
#include "TestPrefix.h"
#include "pack/ArchiveWriter.h"
#include "pack/Deflate.h"
#include "platform/win/FileApi.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <span>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Result = ArchiveWriter::Result;

// Cases that only Linux can run: named pipes, names that differ in case only, loop devices,
// FUSE, file size limits and links of the host, readers that run as host programs, and trees
// that take too long to make under Wine.

namespace {

// A limit on the size of every file this process writes, for the life of the object.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_saved{};
};

} // namespace

TEST_F(ArchiveWriterTest, APipeAndANameThatDiffersInCaseAreNotAdded) {
    // Windows has no named pipes in folders, and there both names are one file.
    test::TestPrefix::WriteFile(m_d / "T" / "a.txt", "alpha");
    ASSERT_EQ(mkfifo((m_d / "T" / "pipe").c_str(), 0600), 0);
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(L"D:\\out.zip", false));
    EXPECT_EQ(writer.AddFile(L"D\\T\\pipe", L"D:\\T\\pipe"), Result::NotAdded);
    // Listed, vanished: not filled from a.txt.
    EXPECT_EQ(writer.AddFile(L"D\\T\\A.TXT", L"D:\\T\\A.TXT"), Result::NotAdded);
    EXPECT_EQ(writer.AddFile(L"D\\T\\a.txt", L"D:\\T\\a.txt"), Result::Added);
    ASSERT_TRUE(writer.Close());
    test::ArchiveCheck check = test::CheckArchive(Archive(), {{"D/T/a.txt", m_d / "T" / "a.txt"}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.entries, (std::vector<std::string>{"D/", "D/T/", "D/T/a.txt"}));
}

TEST_F(ArchiveWriterTest, SevenZipReadsAnArchiveWhoseEntryWasCutOff) {
    WriteWithAnEntryCutOff();
    std::string output;
    EXPECT_EQ(test::RunCommand("7z t " + test::ShellQuoted(Archive()), &output), 0) << output;
}

// Windows refuses to move a folder while a file in it is open. Wine moves it, and
// then deletes the archive in the making by its old path, which is gone.
TEST_F(ArchiveWriterTest, AFolderMovedDuringTheRunGetsNothing) {
    test::TestPrefix::WriteFile(m_d / "T" / "a.txt", "alpha");
    test::TestPrefix::MakeDir(m_d / "out");
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "discarded");
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Open(L"D:\\out\\a.zip", false));
        EXPECT_EQ(writer.AddFile(L"a.txt", L"D:\\T\\a.txt"), Result::Added);
        fs::rename(m_d / "out", m_d / "moved");
        if (closed) {
            EXPECT_FALSE(writer.Close()); // the archive is not where the user asked for it
        } else {
            writer.Discard();
        }
        EXPECT_TRUE(FolderEntries(m_d / "moved").empty());
        fs::rename(m_d / "moved", m_d / "out");
    }
}

TEST_F(ArchiveWriterTest, AClosedArchiveOutlivesAPowerCut) {
    test::TestPrefix::WriteFile(m_d / "T" / "noise.bin", test::Noise(3 << 20));
    test::ScopedLoopImage disk(m_prefix.Root() / "disk.img", m_d / "disk", 32);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "needs the right to mount a loop device";
    }
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(L"D:\\disk\\out.zip", false));
    EXPECT_EQ(writer.AddFile(L"noise.bin", L"D:\\T\\noise.bin"), Result::Added);
    ASSERT_TRUE(writer.Close());
    // The power goes now: what the disk holds is what the image holds.
    fs::path copy = m_prefix.Root() / "after-the-cut.img";
    ASSERT_TRUE(disk.CopyImage(copy));
    fs::path read = m_prefix.Root() / "read.zip";
    ASSERT_TRUE(test::ReadFromExt4Image(copy, "/out.zip", read));
    test::ArchiveCheck check = test::CheckArchive(read, {{"noise.bin", m_d / "T" / "noise.bin"}});
    EXPECT_TRUE(check.valid) << check.output;
}

TEST_F(ArchiveWriterTest, WithoutUnnamedFilesAHiddenStandInIsUsedAndCleanedUp) {
    test::TestPrefix::WriteFile(m_d / "T" / "a.txt", "alpha");
    test::ScopedFuseMirror mirror(m_prefix.Root() / "mirrored", m_d / "stick");
    if (!mirror.Mounted()) {
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    }
    fs::path stick = m_d / "stick";
    // What killed programs left (no lock held) and what a running one holds (its lock).
    test::TestPrefix::WriteFile(stick / ".~0123456789abcdef.tmp", "killed");
    fs::path running = test::TestPrefix::WriteFile(stick / ".~fedcba9876543210.tmp", "running");
    int held = open(running.c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Open(L"D:\\stick\\out.zip", false));
        EXPECT_EQ(writer.AddFile(L"a.txt", L"D:\\T\\a.txt"), Result::Added);
        std::vector<std::string> during = FolderEntries(stick);
        ASSERT_EQ(during.size(), 2u);
        std::string standIn = during[0] == ".~fedcba9876543210.tmp" ? during[1] : during[0];
        EXPECT_EQ(standIn.size(), 22u) << standIn; // ".~", 16 random digits, ".tmp"
        EXPECT_TRUE(
            writer.IsArchive(L"D:\\stick\\" + std::wstring(standIn.begin(), standIn.end())));
        ASSERT_TRUE(writer.Close());
    }
    EXPECT_EQ(FolderEntries(stick),
              (std::vector<std::string>{".~fedcba9876543210.tmp", "out.zip"}));
    EXPECT_TRUE(test::CheckArchive(stick / "out.zip").valid);
    {
        ArchiveWriter writer; // dropped unfinished
        ASSERT_TRUE(writer.Open(L"D:\\stick\\other.zip", false));
        writer.Discard();
    }
    EXPECT_EQ(FolderEntries(stick),
              (std::vector<std::string>{".~fedcba9876543210.tmp", "out.zip"}));
    close(held);
}

TEST_F(ArchiveWriterTest, AFileSizeLimitOrAMissingFolderGivesNoArchive) {
    test::TestPrefix::WriteFile(m_d / "T" / "noise.bin", test::Noise(300000));
    test::TestPrefix::MakeDir(m_d / "out");
    {
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Open(L"D:\\out\\limited.zip", false));
        ScopedFileSizeLimit limit(64 * 1024); // without SIGXFSZ ignored, this ends the process
        writer.AddFile(L"D\\T\\a.bin", L"D:\\T\\noise.bin");
        writer.AddFile(L"D\\T\\b.bin", L"D:\\T\\noise.bin");
        EXPECT_FALSE(writer.Close());
        EXPECT_TRUE(writer.HasFailed());
    }
    EXPECT_TRUE(FolderEntries(m_d / "out").empty());
    ArchiveWriter writer;
    EXPECT_FALSE(writer.Open(L"D:\\missing\\out.zip", false));
    EXPECT_EQ(writer.AddFile(L"D\\a.txt", L"D:\\T\\noise.bin"), Result::ArchiveFailed);
    EXPECT_FALSE(fs::exists(m_d / "missing"));
}

TEST_F(ArchiveWriterTest, ALinkAtTheTargetIsReplacedNeverFollowed) {
    test::TestPrefix::WriteFile(m_d / "T" / "noise.bin", test::Noise(300000));
    test::TestPrefix::MakeDir(m_d / "out");
    fs::path target = m_d / "out" / "TarvokZIP.zip";
    fs::path victim = m_d / "victim.zip";
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "a failed run" : "a finished run");
        fs::remove(target);
        fs::create_symlink(victim, target); // dangling: counts as no file
        {
            ArchiveWriter writer;
            ASSERT_TRUE(writer.Open(L"D:\\out\\TarvokZIP.zip", false));
            std::optional<ScopedFileSizeLimit> limit;
            if (fails) {
                limit.emplace(64 * 1024);
            }
            writer.AddFile(L"D\\T\\noise.bin", L"D:\\T\\noise.bin");
            EXPECT_EQ(writer.Close(), !fails);
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
        EXPECT_EQ(fs::symlink_status(target).type(),
                  fails ? fs::file_type::symlink : fs::file_type::regular);
        EXPECT_EQ(FolderEntries(m_d / "out"), std::vector<std::string>{"TarvokZIP.zip"});
    }
    EXPECT_TRUE(test::CheckArchive(target).valid);
}

// A folder that every user can write holds the configuration of an installation, the user's
// name and the computer's: the archive made there is readable by its owner alone from the
// moment it is made. Elsewhere the user's umask decides, as for any other file.
TEST_F(ArchiveWriterTest, InAFolderThatEveryUserWritesTheArchiveIsTheOwnersAlone) {
    test::TestPrefix::WriteFile(m_d / "T" / "a.txt", "a");
    struct Case {
        const char* folder;
        fs::perms folderMode;
        mode_t umask;
        fs::perms archiveMode;
    };
    const Case cases[] = {
        {"a sticky /tmp", fs::perms(01777), 022, fs::perms(0600)},
        {"a sticky /tmp, no umask", fs::perms(01777), 0, fs::perms(0600)},
        {"writable by all, not sticky", fs::perms(0777), 022, fs::perms(0600)},
        {"a group's", fs::perms(0775), 002, fs::perms(0664)},
        {"the user's own", fs::perms(0755), 022, fs::perms(0644)},
    };
    fs::path out = test::TestPrefix::MakeDir(m_d / "out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        fs::permissions(out, c.folderMode);
        fs::remove(out / "TarvokZIP.zip");
        const mode_t saved = umask(c.umask);
        ArchiveWriter writer;
        const bool opened = writer.Open(L"D:\\out\\TarvokZIP.zip", false);
        umask(saved);
        ASSERT_TRUE(opened);
        EXPECT_EQ(writer.AddFile(L"D\\T\\a.txt", L"D:\\T\\a.txt"), Result::Added);
        ASSERT_TRUE(writer.Close());
        const fs::perms mode = fs::status(out / "TarvokZIP.zip").permissions();
        EXPECT_EQ(mode, c.archiveMode) << std::oct << static_cast<unsigned>(mode);
    }
    fs::permissions(out, fs::perms(0700));
}

// 70,000 files take minutes to make under Wine, and their count needs ZIP64, which
// the Windows reader does not read.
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

// The checks inflate 6 GiB, which the Windows reader holds in memory. A suite of its own: the
// gigabyte ladders run in make test, not in make check's inner loop.
class ArchiveWriterGigabytes : public ArchiveWriterTest {};

TEST_F(ArchiveWriterGigabytes, EntriesAroundTwoGigabytesAddUpPastFourGigabytes) {
    // Sizes at the signed 32-bit limit, where a size kept in an int turns negative, stored
    // without ZIP64 (each is below 4 GiB) in one archive whose entries hold more than 4 GiB
    // together. The files are sparse: the disk holds none of their zeros.
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(L"D:\\out.zip", false));
    const std::pair<std::string, std::uint64_t> files[] = {
        {"below.bin", (2ull << 30) - 1},
        {"at.bin", 2ull << 30},
        {"above.bin", (2ull << 30) + 1},
    };
    for (const auto& [name, size] : files) {
        fs::path file = test::TestPrefix::WriteFile(m_d / name);
        fs::resize_file(file, size);
        std::wstring wide(name.begin(), name.end());
        std::uint64_t bytes = 0;
        EXPECT_EQ(writer.AddFile(L"D\\" + wide, L"D:\\" + wide, nullptr, &bytes), Result::Added)
            << name;
        EXPECT_EQ(bytes, size) << name;
    }
    ASSERT_TRUE(writer.Close());
    // Both readers inflate every entry and check its size and CRC; comparing the bytes with
    // the host files as well would read 6 GiB more for nothing a CRC misses here.
    test::ArchiveCheck check = test::CheckArchive(Archive());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_TRUE(check.unzipValid) << check.output;
    EXPECT_EQ(check.entries,
              (std::vector<std::string>{"D/", "D/below.bin", "D/at.bin", "D/above.bin"}));
}

TEST_F(ArchiveWriterTest, AFileDeflatedInPiecesReadsBackWithEveryReader) {
    // A log of some megabytes with a stretch repeated across one cut, deflated in pieces each
    // primed with what comes before it, and files deflated whole beside it.
    std::string text;
    for (int line = 0; text.size() < (5 << 20); ++line) {
        text += "2024-06-15 12:34:" + std::to_string(line % 60) + " spindle " +
                std::to_string(line * 7919 % 100003) + " ok\n";
    }
    const std::string repeat = test::Noise(3000);
    text.replace((2 << 20) - 4000, 3 * repeat.size(), repeat + repeat + repeat);
    const std::vector<std::size_t> cuts = {1 << 20, 2 << 20, 4 << 20, text.size()};
    struct File {
        std::string name, content;
    };
    const std::vector<File> files = {
        {"large.log", text}, {"empty.txt", ""}, {"one.txt", "1"}, {"a.ini", "[Setup]\r\nA=1\r\n"}};
    for (const File& file : files) {
        test::TestPrefix::WriteFile(m_d / "T" / file.name, file.content);
    }
    for (bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64 ? "ZIP64" : "no ZIP64");
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Open(L"D:\\out.zip", zip64));
        const auto* bytes = reinterpret_cast<const std::byte*>(text.data());
        std::vector<std::vector<std::byte>> pieces(cuts.size());
        std::uint32_t crc = 0;
        std::size_t from = 0;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            std::span<const std::byte> piece(bytes + from, cuts[i] - from);
            ASSERT_TRUE(DeflatePiece({bytes, from}, piece, i + 1 == cuts.size(), pieces[i]));
            crc = Crc32Combine(crc, Crc32(piece), piece.size());
            from = cuts[i];
        }
        const std::wstring large = L"D:\\T\\large.log";
        std::optional<ArchiveWriter::FileId> id = ArchiveWriter::IdentifyFile(large);
        ASSERT_TRUE(id);
        win::WIN32_FILE_ATTRIBUTE_DATA data;
        ASSERT_TRUE(win::GetFileAttributesExW(large.c_str(), win::GetFileExInfoStandard, &data));
        ArchiveWriter::DeflatedFile joined = ArchiveWriter::MakeDeflated(
            MakeEntryName(large), writer.GetRules(), *id, ArchiveEntryTime(data.ftLastWriteTime),
            crc, text.size(),
            std::vector<std::span<const std::byte>>(pieces.begin(), pieces.end()));
        ASSERT_EQ(joined.outcome, ArchiveWriter::DeflatedFile::Outcome::InMemory);
        ASSERT_EQ(writer.AddDeflated(MakeEntryName(large), joined), Result::Added);
        for (const File& file : files) {
            if (file.name != "large.log") {
                std::wstring path = L"D:\\T\\" + std::wstring(file.name.begin(), file.name.end());
                ASSERT_EQ(writer.AddFile(MakeEntryName(path), path), Result::Added);
            }
        }
        ASSERT_TRUE(writer.Close());

        // One stream in pieces is hardly larger than the same file deflated whole.
        std::vector<std::byte> whole;
        ASSERT_TRUE(DeflatePiece({}, {bytes, text.size()}, true, whole));
        EXPECT_LE(joined.memory, whole.size() + whole.size() / 500 + 1024);

        const fs::path manifest = m_prefix.Root() / "manifest";
        {
            std::ofstream out(manifest);
            auto hex = [](const std::string& s) {
                std::string h;
                for (unsigned char c : s) {
                    h += "0123456789abcdef"[c >> 4];
                    h += "0123456789abcdef"[c & 15];
                }
                return h;
            };
            for (const File& file : files) {
                out << hex("D/T/" + file.name) << '\t' << hex((m_d / "T" / file.name).string())
                    << '\n';
            }
        }
        std::string output;
        EXPECT_EQ(test::RunCommand("python3 " + test::ShellQuoted(TARVOK_READERS) + " " +
                                       test::ShellQuoted(Archive()) + " " +
                                       test::ShellQuoted(manifest),
                                   &output),
                  0)
            << output;
        test::ArchiveCheck check =
            test::CheckArchive(Archive(), {{"D/T/large.log", m_d / "T" / "large.log"}});
        EXPECT_TRUE(check.valid) << check.output;
        EXPECT_TRUE(check.unzipValid) << check.output;
    }
}

TEST_F(ArchiveWriterTest, AFileThatOutgrowsTheMemoryWhileItIsReadIsStreamed) {
    // Just below what is deflated in memory, it grows past it while it is read: the writer
    // reads it once more through Poco's stream, a worker leaves it to the writer.
    const std::uint64_t size = ArchiveWriter::kWholeInMemory - 1000;
    fs::path file = test::TestPrefix::WriteFile(m_d / "grows.log");
    fs::resize_file(file, size);
    ArchiveWriter writer;
    ASSERT_TRUE(writer.Open(L"D:\\out.zip", false));
    bool grown = false;
    auto grow = [&](std::uint64_t read) {
        if (!grown && read >= size / 2) {
            grown = true;
            EXPECT_TRUE(test::OverwriteAt(file, size, std::string(5000, 'g')));
        }
        return true;
    };
    WholeDeflater deflater;
    EXPECT_EQ(ArchiveWriter::DeflateFile(L"grows.log", L"D:\\grows.log", writer.GetRules(), {},
                                         ArchiveWriter::kWholeInMemory, nullptr, grow, deflater)
                  .outcome,
              ArchiveWriter::DeflatedFile::Outcome::ForAddFile);
    fs::resize_file(file, size);
    grown = false;
    writer.SetReadingHandler(grow);
    std::uint64_t bytes = 0;
    EXPECT_EQ(writer.AddFile(L"grows.log", L"D:\\grows.log", nullptr, &bytes), Result::Added);
    EXPECT_EQ(bytes, size + 5000);
    ASSERT_TRUE(writer.Close());
    test::ArchiveCheck check = test::CheckArchive(Archive(), {{"grows.log", file}});
    EXPECT_TRUE(check.valid) << check.output;
}
