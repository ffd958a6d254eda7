#include "pack/PackingRun.h"

#include "ArchiveCheck.h"
#include "Fixtures.h"
#include "HostScene.h"
#include "InjectedFaults.h"
#include "PackingRunFixture.h"
#include "TestPrefix.h"
#include "pack/ArchiveFaults.h"
#include "platform/win/Paths.h"
#include "platform/win/Text.h"
#include "platform/win/WorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Result = PackingRun::Result;

TEST_F(PackingRunTest, ProgressGrowsWithinALargeFileAndEndsAtTheTotal) {
    Select(0, L"D:\\Daten\\large");
    Select(1, L"D:\\Daten\\Config");
    // Read in 64 kB pieces, not deflated in pieces of a megabyte.
    ASSERT_EQ(PackingRun(m_job, m_observer, PackingRun::DefaultWorkers(), {}, false).Run(),
              Result::Finished);

    for (std::size_t i = 1; i < m_observer.progress.size(); ++i) {
        EXPECT_GE(m_observer.progress[i], m_observer.progress[i - 1]) << "at " << i;
    }
    // A piece of 64 kB at a time, each followed by a question; the progress is told at most
    // once a frame, so far fewer times.
    const int pieces = static_cast<int>(kLargeBytes / (64 << 10));
    EXPECT_GT(m_observer.m_nAsked, pieces);
    EXPECT_LT(m_observer.progress.size(), static_cast<std::size_t>(pieces));
    EXPECT_DOUBLE_EQ(m_observer.total, m_job.m_sources[0].m_dSizeKB + m_job.m_sources[1].m_dSizeKB);
    EXPECT_DOUBLE_EQ(m_observer.progress.back(), m_observer.total);
    EXPECT_EQ(m_observer.files, (std::vector<std::wstring>{L"D:\\Daten\\large\\large.bin",
                                                           L"D:\\Daten\\Config\\Setup.ini",
                                                           L"D:\\Daten\\Config\\sub\\b.cfg"}));
    test::ArchiveCheck check = test::CheckArchive(
        Target(), {{"D/Daten/large/large.bin", m_d / "Daten" / "large" / "large.bin"}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.entries.back(), "TarvokZIP.txt");
}

// Each case gives a stop condition and the files that may have been started by then. The three
// conditions hit the run before any file, in its first file and deep in its last one, and all must
// end in the same clean state.
TEST_F(PackingRunTest, AStopAtAnyMomentEndsTheRunAndLeavesNothing) {
    struct Case {
        const char* name;
        std::function<bool(const RecordingObserver&)> stopWhen;
        std::vector<std::wstring> files;
    };
    const double megabyteKB = 1024;
    const std::wstring setup = L"D:\\Daten\\Config\\Setup.ini";
    for (const Case& c : std::vector<Case>{
             {"before the first file", [](const RecordingObserver&) { return true; }, {}},
             {"inside the first file",
              [](const RecordingObserver& o) { return o.files.size() == 1; },
              {setup}},
             {"inside the run's last file, a large one",
              [megabyteKB](const RecordingObserver& o) {
                  // The file count is tested first, so back() is read only once the third file has
                  // started. The two Config files are tiny, so more than 1024 kB done means that
                  // over a megabyte of margin-free reading lies in large.bin, with most of its
                  // 8192 kB still to come.
                  return o.files.size() == 3 && o.progress.back() > megabyteKB;
              },
              {setup, L"D:\\Daten\\Config\\sub\\b.cfg", L"D:\\Daten\\large\\large.bin"}},
         }) {
        SCOPED_TRACE(c.name);
        NewJob();
        Select(0, L"D:\\Daten\\Config");
        Select(1, L"D:\\Daten\\large");
        // A fresh observer for each case; the fixture's own would add up the files and progress of
        // all three runs.
        RecordingObserver observer;
        observer.stopWhen = c.stopWhen;
        EXPECT_EQ(PackingRun(m_job, observer).Run(), Result::Cancelled);
        EXPECT_EQ(observer.files, c.files);
        // A run stopped before its first file may have told no progress at all, and back() on an
        // empty vector is undefined.
        if (!observer.progress.empty()) {
            EXPECT_LT(observer.progress.back(), observer.total) << "read to the end";
        }
        EXPECT_TRUE(fs::is_empty(m_d / "out"));
        EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tmp"));
    }
}

TEST_F(PackingRunTest, TwoSourcesOverOneFileStoreItOnceAndReportItInBoth) {
    Select(0, L"D:\\Daten\\Config", L"Setup.ini");
    Select(test::kFirstCustomRow, L"d:\\DATEN\\config", L"*.ini");
    m_job.m_sources[test::kFirstCustomRow].m_strMaxCount = L"12 files";
    ASSERT_EQ(PackingRun(m_job, m_observer).Run(), Result::Finished);
    test::ArchiveCheck check = test::CheckArchive(
        Target(), {{"D/Daten/Config/Setup.ini", m_d / "Daten" / "Config" / "Setup.ini"}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.entries,
              (std::vector<std::string>{"D/", "D/Daten/", "D/Daten/Config/",
                                        "D/Daten/Config/Setup.ini", "TarvokZIP.txt"}));
    // The head, the summary, one section per source, each file line under its own path.
    std::string report = check.report.substr(check.report.find("\n\n%DATEN%") + 1);
    // The files listed under the folder as GetFullPathNameW writes it: Windows keeps the drive
    // letter as typed, the Linux half writes it in capitals.
    const std::string listedSetup =
        "\t" + win::WideToUtf8(win::FullPathName(L"d:\\DATEN\\config\\")) + "Setup.ini\n";
    EXPECT_EQ(report,
              "\n%DATEN%: D:\\Daten\\\n"
              "%TARVOK%: C:\\Program Files\\Tarvok\\\n"
              "%APPDATA%: \\\n"
              "\n"
              "Config: D:\\Daten\\Config\\Setup.ini  (Number of files:: 1)\n"
              "Additional files: d:\\DATEN\\config\\*.ini, Max:12  (Number of files:: 1)\n"
              "\n"
              "Config: D:\\Daten\\Config\\Setup.ini  (Number of files:: 1)\n"
              "\tD:\\Daten\\Config\\Setup.ini\n"
              "\n"
              "Additional files: d:\\DATEN\\config\\*.ini, Max:12  (Number of files:: 1)\n" +
                  listedSetup + "\n");
}

namespace {

// The archive's bytes before the report's entry: every file's entry, as written.
// Lines of a log, which deflate well but not to nothing, of `size` bytes.
std::string LogText(std::size_t size) {
    std::string text;
    for (std::uint32_t i = 0; text.size() < size; ++i) {
        text += "2026-11-02 10:" + std::to_string(i % 60) + " INFO spindle " +
                std::to_string(i * 2654435761u % 100000) + " feed F" + std::to_string(i % 1200) +
                "\r\n";
    }
    text.resize(size);
    return text;
}

// The archive's bytes before the report's entry: every file's entry, as written.
std::string EntriesBeforeTheReport(const fs::path& archive) {
    std::string bytes = test::ReadBytes(archive);
    std::size_t report = bytes.find(std::string("TarvokZIP.txt"));
    // A ZIP local header has 30 fixed bytes directly before the entry's name. Cutting there also
    // drops the report's own header, whose time and checksum may differ between runs. Without a
    // match, or with one too near the start, the result is empty.
    constexpr std::size_t kLocalHeader = 30;
    return report == std::string::npos || report < kLocalHeader
               ? std::string()
               : bytes.substr(0, report - kLocalHeader);
}

// The report without its first line, the date and time of the run.
std::string WithoutDateLine(const std::string& report) {
    // Without a newline find gives npos, and substr would throw on it; min turns that into the end
    // of the text and an empty result.
    return report.substr(std::min(report.size(), report.find('\n')));
}

} // namespace

TEST_F(PackingRunTest, WorkersWriteTheArchiveOfARunWithout) {
    // Text and noise of many sizes, a file of the same name through a second source, and
    // files larger than a worker may hold (with the small memory), which the writer reads.
    const fs::path mixed = m_d / "Daten" / "mixed";
    for (int i = 0; i < 40; ++i) {
        std::size_t size = static_cast<std::size_t>(i * i * 211 % 300000);
        std::string text;
        while (text.size() < size) {
            text += "Param" + std::to_string(text.size() % 997) + "=X12.5 Y-3.25\r\n";
        }
        test::TestPrefix::WriteFile(mixed / ("f" + std::to_string(i) + (i % 3 ? ".ini" : ".bin")),
                                    i % 3 ? text : test::Noise(size));
    }
    // Large enough to be deflated in pieces, on several workers where there are.
    test::TestPrefix::WriteFile(mixed / "pieces.log", LogText(ArchiveWriter::kPiecesFrom + 12345));
    struct Case {
        const char* name;
        int workers;
        DeflateAhead::Memory memory;
    };
    std::string reference;
    std::string referenceReport;
    std::vector<std::wstring> referenceFiles;
    for (const Case& c : std::vector<Case>{
             {"the writer alone", 0, {}},
             {"four workers", 4, {}},
             {"three workers with little memory", 3, {100000, 150000, 400000}},
             {"files handed out a few at a time", 4, {.files = 3}},
         }) {
        SCOPED_TRACE(c.name);
        NewJob();
        Select(0, L"D:\\Daten\\large");
        Select(1, L"D:\\Daten\\mixed");
        Select(test::kFirstCustomRow, L"d:\\DATEN\\MIXED", L"*.ini");
        Select(test::kFirstCustomRow + 1, L"D:\\Daten\\Config");
        RecordingObserver observer;
        ASSERT_EQ(PackingRun(m_job, observer, c.workers, c.memory, true).Run(), Result::Finished);
        test::ArchiveCheck check =
            test::CheckArchive(Target(), {{"D/Daten/mixed/f7.ini", mixed / "f7.ini"},
                                          {"D/Daten/mixed/f9.bin", mixed / "f9.bin"},
                                          {"D/Daten/mixed/pieces.log", mixed / "pieces.log"}});
        EXPECT_TRUE(check.valid) << check.output;
        EXPECT_DOUBLE_EQ(observer.progress.back(), observer.total);
        if (c.workers == 0) {
            reference = EntriesBeforeTheReport(Target());
            referenceReport = WithoutDateLine(check.report);
            referenceFiles = observer.files;
            ASSERT_FALSE(reference.empty());
            continue;
        }
        EXPECT_TRUE(EntriesBeforeTheReport(Target()) == reference) << "the entries differ";
        EXPECT_EQ(WithoutDateLine(check.report), referenceReport);
        EXPECT_EQ(observer.files, referenceFiles);
    }
}

TEST_F(PackingRunTest, AStopInTheMiddleOfThePipelineLeavesNothing) {
    const fs::path many = m_d / "Daten" / "many";
    for (int i = 0; i < 60; ++i) {
        test::TestPrefix::WriteFile(many / ("f" + std::to_string(i) + ".bin"),
                                    test::Noise(100000 + static_cast<std::size_t>(i)));
    }
    Select(0, L"D:\\Daten\\many");
    Select(1, L"D:\\Daten\\large");
    m_observer.stopWhen = [](const RecordingObserver& o) { return o.files.size() == 10; };
    EXPECT_EQ(PackingRun(m_job, m_observer, 4).Run(), Result::Cancelled);
    EXPECT_EQ(m_observer.files.size(), 10u);
    EXPECT_TRUE(fs::is_empty(m_d / "out"));
    EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tmp"));
    // The workers end at their next look and let their files go.
    win::CWorkerPool::WaitForAllThreads();
    EXPECT_EQ(test::FilesHeldOpenBelow(m_d), std::vector<fs::path>{});
}

// A large file is taken up as soon as it is added, ahead of the small files before it, so that
// it is not deflated alone at the end; the writer still gets every file in the order added.
TEST_F(PackingRunTest, ALargeFileIsTakenUpBeforeTheSmallFilesBeforeIt) {
    constexpr std::size_t kSmall = 3000;
    std::vector<DeflateAhead::File> files;
    for (std::size_t i = 0; i < kSmall; ++i) {
        const std::string name = "f" + std::to_string(i) + ".ini";
        test::TestPrefix::WriteFile(m_d / "Daten" / "many" / name, LogText(200));
        files.push_back({L"D:\\Daten\\many\\" + win::Utf8ToWide(name), true, 200});
    }
    const std::size_t size = 2 * DeflateAhead::kEarlyFrom;
    test::TestPrefix::WriteFile(m_d / "Daten" / "many" / "zz.log", LogText(size));
    files.push_back({L"D:\\Daten\\many\\zz.log", true, size});

    ArchiveWriter archive;
    ASSERT_TRUE(archive.Open(L"D:\\out\\TarvokZIP.zip", false));
    // One worker, which takes the files up one at a time, with the memory for the large one.
    DeflateAhead workers(archive, 1, {.perFile = 8 << 20, .perWorker = 64 << 20});
    workers.Add(files);
    workers.EndOfFiles();
    std::optional<ArchiveWriter::DeflatedFile> large;
    while (!large) {
        large = std::move(workers.Wait(kSmall, 0, std::chrono::milliseconds(50)).done);
    }
    EXPECT_EQ(large->outcome, ArchiveWriter::DeflatedFile::Outcome::InMemory);
    EXPECT_EQ(large->bytes, size);
    // Taken up in order, it would be done only after every small file before it.
    std::optional<ArchiveWriter::DeflatedFile> last =
        std::move(workers.Wait(kSmall - 1, 0, std::chrono::milliseconds(0)).done);
    EXPECT_FALSE(last) << "the large file was taken up after the small ones";
    for (std::size_t i = 0; i < kSmall; ++i) {
        std::optional<ArchiveWriter::DeflatedFile> done;
        if (i == kSmall - 1) {
            done = std::move(last);
        }
        while (!done) {
            done = std::move(workers.Wait(i, 0, std::chrono::milliseconds(50)).done);
        }
        ASSERT_EQ(done->outcome, ArchiveWriter::DeflatedFile::Outcome::InMemory) << i;
        EXPECT_EQ(done->bytes, 200u);
        workers.LetGo(i, &*done);
    }
    workers.LetGo(kSmall, &*large);
}

// A file taken up early that grew since it was listed is let in with what it takes now rather
// than waiting for memory, which would keep the file before it, and so the writer, waiting.
TEST_F(PackingRunTest, AFileThatGrewSinceItWasListedKeepsNoFileWaiting) {
    test::TestPrefix::WriteFile(m_d / "Daten" / "grew" / "a.ini", LogText(200));
    test::TestPrefix::WriteFile(m_d / "Daten" / "grew" / "b.log", LogText(3 << 20));
    std::vector<DeflateAhead::File> files = {
        {L"D:\\Daten\\grew\\a.ini", true, 200},
        {L"D:\\Daten\\grew\\b.log", true, DeflateAhead::kEarlyFrom}, // listed at 1 MiB
    };
    ArchiveWriter archive;
    ASSERT_TRUE(archive.Open(L"D:\\out\\TarvokZIP.zip", false));
    // Room for the next file in order beside the large one as listed, not as it is now.
    DeflateAhead workers(archive, 1, {.perFile = 8 << 20, .perWorker = (25 << 20) / 2});
    workers.Add(files);
    workers.EndOfFiles();
    for (std::size_t i = 0; i < 2; ++i) {
        std::optional<ArchiveWriter::DeflatedFile> done;
        // Long enough for any machine; a worker that waits for memory never gets there.
        std::size_t seen = 0;
        for (int tries = 0; !done && tries < 400; ++tries) {
            DeflateAhead::News news = workers.Wait(i, seen, std::chrono::milliseconds(50));
            seen += news.looks.size();
            done = std::move(news.done);
        }
        ASSERT_TRUE(done) << "file " << i << " was kept waiting";
        EXPECT_EQ(done->outcome, ArchiveWriter::DeflatedFile::Outcome::InMemory);
        workers.LetGo(i, &*done);
    }
}

// A large file goes to several workers in pieces (one look of the writer per piece rather than
// one per 64 kB read), and its entry is the one that the writer makes of it alone.
TEST_F(PackingRunTest, ALargeFileIsDeflatedInPiecesBySeveralWorkers) {
    const std::size_t size = 5 * ArchiveWriter::kPieceBytes + 777;
    const fs::path big =
        test::TestPrefix::WriteFile(m_d / "Daten" / "big" / "big.log", LogText(size));
    const std::wstring file = L"D:\\Daten\\big\\big.log";
    std::vector<std::uint64_t> looks;
    std::string first;
    for (bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "by the workers" : "by the writer");
        fs::remove(Target());
        ArchiveWriter archive;
        ASSERT_TRUE(archive.Open(L"D:\\out\\TarvokZIP.zip", false));
        archive.SetPieces(true);
        if (ahead) {
            DeflateAhead workers(archive, 4, {});
            workers.Add({file, true});
            workers.EndOfFiles();
            std::optional<ArchiveWriter::DeflatedFile> done;
            while (!done) {
                DeflateAhead::News news =
                    workers.Wait(0, looks.size(), std::chrono::milliseconds(50));
                looks.insert(looks.end(), news.looks.begin(), news.looks.end());
                done = std::move(news.done);
            }
            ASSERT_EQ(done->outcome, ArchiveWriter::DeflatedFile::Outcome::InMemory);
            EXPECT_EQ(done->bytes, size);
            ASSERT_EQ(archive.AddDeflated(MakeEntryName(file), *done),
                      ArchiveWriter::Result::Added);
            workers.LetGo(0, &*done);
        } else {
            ASSERT_EQ(archive.AddFile(MakeEntryName(file), file), ArchiveWriter::Result::Added);
        }
        ASSERT_TRUE(archive.Close());
        test::ArchiveCheck check = test::CheckArchive(Target(), {{"D/Daten/big/big.log", big}});
        EXPECT_TRUE(check.valid) << check.output;
        EXPECT_TRUE(check.unzipValid) << check.output;
        std::ifstream in(Target(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (ahead) {
            first = bytes;
        } else {
            EXPECT_TRUE(bytes == first) << "the archives differ";
        }
    }
    EXPECT_EQ(looks.size(), 6u);
    ASSERT_FALSE(looks.empty());
    EXPECT_EQ(looks.back(), size);
}

// A stop while the pieces of a large file are deflated leaves nothing, and the workers let
// everything go.
TEST_F(PackingRunTest, AStopInsideAFileInPiecesLeavesNothing) {
    test::TestPrefix::WriteFile(m_d / "Daten" / "big" / "big.log",
                                LogText(8 * ArchiveWriter::kPieceBytes));
    Select(0, L"D:\\Daten\\big");
    Select(1, L"D:\\Daten\\Config");
    m_observer.stopWhen = [](const RecordingObserver& o) { return o.files.size() == 1; };
    EXPECT_EQ(PackingRun(m_job, m_observer, 4, {}, true).Run(), Result::Cancelled);
    EXPECT_EQ(m_observer.files, std::vector<std::wstring>{L"D:\\Daten\\big\\big.log"});
    EXPECT_TRUE(fs::is_empty(m_d / "out"));
    EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tmp"));
    win::CWorkerPool::WaitForAllThreads();
    EXPECT_EQ(test::FilesHeldOpenBelow(m_d), std::vector<fs::path>{});
}

TEST_F(PackingRunTest, TheMemoryHeldAheadStaysWithinItsBudget) {
    const fs::path mid = m_d / "Daten" / "mid";
    for (int i = 0; i < 30; ++i) {
        test::TestPrefix::WriteFile(mid / ("f" + std::to_string(i) + ".bin"), test::Noise(100000));
    }
    ArchiveWriter archive;
    ASSERT_TRUE(archive.Open(L"D:\\out\\TarvokZIP.zip", false));
    // Room for two such files at a time, whatever the four workers could take up.
    const DeflateAhead::Memory memory{1 << 20, 60000, 250000};
    {
        DeflateAhead ahead(archive, 4, memory);
        for (int i = 0; i < 30; ++i) {
            std::wstring file = L"D:\\Daten\\mid\\f" + std::to_wstring(i) + L".bin";
            ahead.Add({file, true});
        }
        ahead.EndOfFiles();
        for (std::size_t i = 0; i < 30; ++i) {
            std::optional<ArchiveWriter::DeflatedFile> done;
            while (!done) {
                done = ahead.Wait(i, 0, std::chrono::milliseconds(50)).done;
            }
            ASSERT_EQ(done->outcome, ArchiveWriter::DeflatedFile::Outcome::InMemory) << i;
            EXPECT_EQ(done->bytes, 100000u);
            EXPECT_EQ(
                archive.AddDeflated(
                    MakeEntryName(L"D:\\Daten\\mid\\f" + std::to_wstring(i) + L".bin"), *done),
                ArchiveWriter::Result::Added);
            // What the writer holds still counts, until it lets the file go.
            EXPECT_GE(ahead.HeldMemory(), done->memory) << i;
            done.reset();
            ahead.LetGo(i);
        }
        EXPECT_LE(ahead.PeakMemory(), 250000u);
        EXPECT_EQ(ahead.HeldMemory(), 0u);
    }
    ASSERT_TRUE(archive.Close());
    test::ArchiveCheck check =
        test::CheckArchive(Target(), {{"D/Daten/mid/f29.bin", mid / "f29.bin"}});
    EXPECT_TRUE(check.valid) << check.output;
}

// Workers that fail on every file (an allocation refused on their threads) leave the files to
// the writer: the run ends by itself with the archive of a run without workers.
TEST_F(PackingRunTest, WorkersThatFailLeaveTheirFilesToTheWriter) {
    Select(0, L"D:\\Daten\\Config");
    Select(1, L"D:\\Daten\\large");
    test::InjectedFaults faults;
    faults.FailDeflatingAhead(true);
    ArchiveFaults::Scope scope(faults);
    ASSERT_EQ(PackingRun(m_job, m_observer, 4).Run(), Result::Finished);
    test::ArchiveCheck check = test::CheckArchive(
        Target(), {{"D/Daten/large/large.bin", m_d / "Daten" / "large" / "large.bin"},
                   {"D/Daten/Config/Setup.ini", m_d / "Daten" / "Config" / "Setup.ini"}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.report.find("Error:"), std::string::npos) << check.report;
}

// Without a thread for any worker, the run reads and deflates every file itself.
TEST_F(PackingRunTest, WithoutThreadsForWorkersTheWriterPacksAlone) {
    Select(0, L"D:\\Daten\\Config");
    win::CWorkerPool::RefuseThreadsScope refuse(4);
    ASSERT_EQ(PackingRun(m_job, m_observer, 4).Run(), Result::Finished);
    test::ArchiveCheck check = test::CheckArchive(
        Target(), {{"D/Daten/Config/Setup.ini", m_d / "Daten" / "Config" / "Setup.ini"}});
    EXPECT_TRUE(check.valid) << check.output;
}

TEST_F(PackingRunTest, TheReportsStandInInsideASourceIsNeitherPackedNorReported) {
    // The temporary folder inside the packed folder, on a file system without unnamed files
    // (FAT, FUSE; on Windows every one): the report is a hidden stand-in file there while the
    // run walks past it.
    const fs::path tmp = m_d / "Daten" / "Config" / "tmp";
    test::TestPrefix::MakeDir(tmp);
    test::ScopedNoUnnamedFiles without(tmp, m_prefix.Root() / "tmp-backing");
    if (!without.Ready()) {
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    }
    m_prefix.Env().Set("TMP", tmp.string());
    Select(0, L"D:\\Daten\\Config");
    ASSERT_EQ(PackingRun(m_job, m_observer).Run(), Result::Finished);
    test::ArchiveCheck check = test::CheckArchive(Target());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.report.find(".~"), std::string::npos) << check.report;
    EXPECT_NE(check.report.find("\nConfig: D:\\Daten\\Config\\*.*  (Number of files:: 2)\n"
                                "\tD:\\Daten\\Config\\Setup.ini\n"
                                "\tD:\\Daten\\Config\\sub\\b.cfg\n\n"),
              std::string::npos)
        << check.report;
    EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(PackingRunTest, AReportThatCannotBeBegunEndsAsOneLostOnTheWay) {
    // No temporary folder for the report: the sources are packed, and the run says that the
    // report is missing, as it does for one lost while it was written.
    const std::string missing = (m_prefix.Root() / "no-such-folder").string();
    // All three variables name the missing folder, so whichever one is looked at leads nowhere.
    for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) {
        m_prefix.Env().Set(variable, missing);
    }
    Select(0, L"D:\\Daten\\Config");
    ASSERT_EQ(PackingRun(m_job, m_observer).Run(), Result::FinishedWithoutReport);
    test::ArchiveCheck check = test::CheckArchive(Target());
    EXPECT_TRUE(check.valid) << check.output;
    ASSERT_FALSE(check.entries.empty());
    // The archive is complete and valid but ends with a packed file, since no report was added.
    EXPECT_NE(check.entries.back(), "TarvokZIP.txt");
}
