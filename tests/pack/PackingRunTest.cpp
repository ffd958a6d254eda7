/*
 * Runs whole packing jobs on a drive layout built for the test and judges them by the result
 * returned, the archive written and what an observer was told. The fixture lays out the files,
 * Select turns rows of the job into sources, PackingRun packs them, and CheckArchive reads the
 * archive back. Files must be on disk before Select is called, because it counts them at once and
 * the progress total is compared with that count. Cancelled and failed runs must also leave the
 * target folder and the temporary folder empty. One test goes below the run and drives
 * DeflateAhead and ArchiveWriter directly, to measure the memory held.
 */
#include "pack/PackingRun.h"

#include "ArchiveCheck.h"
#include "Fixtures.h"
#include "TestPrefix.h"
#include "platform/win/WorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include "ScopedFuseMirror.h"
#include "ScopedTmpfs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using Result = PackingRun::Result;

namespace {

// Writes down what the run tells and stops it when `stopWhen` says so.
class RecordingObserver : public PackingObserver {
public:
    // Counts every question, then lets stopWhen decide from what has been recorded so far. With no
    // stopWhen set the answer is false, and the empty function is not called, which would throw.
    bool StopRequested() override {
        ++m_nAsked;
        return stopWhen && stopWhen(*this);
    }
    void FileStarted(const std::wstring& path) override { files.push_back(path); }
    // Keeps the whole series of done values but only the latest total, so a test can check the
    // steps as well as the end.
    void Progressed(double doneKB, double totalKB) override {
        progress.push_back(doneKB);
        total = totalKB;
    }

    // Gets the observer itself, so a condition can depend on the files started and the progress
    // told up to that question.
    std::function<bool(const RecordingObserver&)> stopWhen;
    std::vector<std::wstring> files;
    std::vector<double> progress;
    // Stays at -1, which no sum of file sizes can reach, until the first progress is told.
    double total = -1;
    int m_nAsked = 0;
};

// 8 MiB is 8192 kB, or 128 pieces of 64 kB: enough steps for a test to see progress, or to stop,
// in the middle of one file.
constexpr std::size_t kLargeBytes = 8 << 20;

// A suite with a few small files in Config and one large one of its own in "large", and a job
// on it with no source selected and the archive going to D:\out.
class PackingRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_prefix.InstallSuite({"Tarvok.ini"}, {"Config/Setup.ini", "Config/sub/b.cfg"});
        m_d = m_prefix.Drive('d');
        test::TestPrefix::WriteFile(m_d / "Daten" / "large" / "large.bin",
                                    test::Noise(kLargeBytes));
        // The tests that expect nothing left behind call fs::is_empty on this folder, which throws
        // if the folder does not exist.
        test::TestPrefix::MakeDir(m_d / "out");
        NewJob();
    }

    // Starts over from a default job, so tests that run several cases carry no selection from one
    // to the next. All rows are switched off first; only those passed to Select take part.
    void NewJob() {
        m_job = ZipJob();
        m_job.m_strTargetFile = L"D:\\out\\TarvokZIP.zip";
        for (ZipSource& source : m_job.m_sources) {
            source.m_bSelected = false;
        }
    }

    // Selects a source over `directory` with `mask`, counted as packing will find it.
    void Select(int row, const std::wstring& directory, const std::wstring& mask = L"*.*") {
        ZipSource& source = m_job.m_sources[static_cast<std::size_t>(row)];
        source.m_strPath = directory;
        source.m_strMask = mask;
        source.m_bSelected = true;
        // Counting comes last because it needs the path and mask set above. Files written after
        // this call would be missing from the count.
        m_job.CountSource(row);
    }

    fs::path Target() const { return m_d / "out" / "TarvokZIP.zip"; }

    test::TestPrefix m_prefix;
    fs::path m_d;
    ZipJob m_job;
    RecordingObserver m_observer;
};

} // namespace

// Packs the large file first, so that the progress values below its size can only come from inside
// it, and the two small Config files after it.
TEST_F(PackingRunTest, ProgressGrowsWithinALargeFileAndEndsAtTheTotal) {
    Select(0, L"D:\\Daten\\large");
    Select(1, L"D:\\Daten\\Config");
    ASSERT_EQ(PackingRun(m_job, m_observer).Run(), Result::Finished);

    const double largeKB = kLargeBytes / 1024.0;
    std::size_t withinLarge = 0;
    for (std::size_t i = 0; i < m_observer.progress.size(); ++i) {
        if (i > 0) {
            EXPECT_GE(m_observer.progress[i], m_observer.progress[i - 1]) << "at " << i;
        }
        // Counts the values strictly between 0 and 8192 kB. The 128th piece lands on 8192 itself
        // and is left out, as are the Config files, which lie beyond it; that leaves 127, the
        // bound checked below.
        withinLarge += m_observer.progress[i] > 0 && m_observer.progress[i] < largeKB;
    }
    // A piece of 64 kB at a time, every one of them told and followed by a question.
    EXPECT_GE(withinLarge, kLargeBytes / (64 << 10) - 1);
    // More questions than steps inside the large file: at least one was asked outside them.
    EXPECT_GT(m_observer.m_nAsked, static_cast<int>(withinLarge));
    EXPECT_DOUBLE_EQ(m_observer.total, m_job.m_sources[0].m_dSizeKB + m_job.m_sources[1].m_dSizeKB);
    EXPECT_DOUBLE_EQ(m_observer.progress.back(), m_observer.total);
    // Sources come in row order, and within Config the folder's own file comes before the one in
    // its subfolder.
    EXPECT_EQ(m_observer.files, (std::vector<std::wstring>{L"D:\\Daten\\large\\large.bin",
                                                           L"D:\\Daten\\Config\\Setup.ini",
                                                           L"D:\\Daten\\Config\\sub\\b.cfg"}));
    test::ArchiveCheck check = test::CheckArchive(
        Target(), {{"D/Daten/large/large.bin", m_d / "Daten" / "large" / "large.bin"}});
    EXPECT_TRUE(check.valid) << check.output;
    // The report is the last entry, after those of the packed files.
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

// The second source names the same folder in other letter case and reaches the same file through
// another mask. The archive must hold one entry for it, while the report lists it under both
// sources. The limit text "12 files" shows up in the report as "Max:12".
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
#ifdef _WIN32
    // GetFullPathNameW keeps the drive letter as typed; the Linux half writes it in capitals.
    const std::string listedSetup = "\td:\\DATEN\\config\\Setup.ini\n";
#else
    const std::string listedSetup = "\tD:\\DATEN\\config\\Setup.ini\n";
#endif
    // The summary gives one line per source, and the same lines then head the sections. A source
    // without a limit has no "Max:" part.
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

// The first case packs without workers and sets the reference; the cases with workers must then
// produce the same entry bytes, the same report apart from its date line and the same order of
// started files.
TEST_F(PackingRunTest, WorkersWriteTheArchiveOfARunWithout) {
    // Text and noise of many sizes, a file of the same name through a second source, and
    // files larger than a worker may hold (with the small memory), which the writer reads.
    const fs::path mixed = m_d / "Daten" / "mixed";
    for (int i = 0; i < 40; ++i) {
        // Spreads the sizes unevenly between 0 and 288859 bytes: f0 is empty, f7 asks for 10339,
        // f37 for 288859, and f38 wraps round to 4684.
        std::size_t size = static_cast<std::size_t>(i * i * 211 % 300000);
        std::string text;
        while (text.size() < size) {
            text += "Param" + std::to_string(text.size() % 997) + "=X12.5 Y-3.25\r\n";
        }
        // Every third file, f0 to f39, is noise named .bin; the other 26 are repetitive text named
        // .ini, which deflates well. Text ends on a whole line, so it may run slightly past the
        // size asked for.
        test::TestPrefix::WriteFile(mixed / ("f" + std::to_string(i) + (i % 3 ? ".ini" : ".bin")),
                                    i % 3 ? text : test::Noise(size));
    }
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
         }) {
        SCOPED_TRACE(c.name);
        NewJob();
        Select(0, L"D:\\Daten\\large");
        Select(1, L"D:\\Daten\\mixed");
        // Reaches the 26 .ini files of the row before a second time under another spelling, so
        // duplicates pass through the workers as well.
        Select(test::kFirstCustomRow, L"d:\\DATEN\\MIXED", L"*.ini");
        Select(test::kFirstCustomRow + 1, L"D:\\Daten\\Config");
        RecordingObserver observer;
        ASSERT_EQ(PackingRun(m_job, observer, c.workers, c.memory).Run(), Result::Finished);
        test::ArchiveCheck check =
            test::CheckArchive(Target(), {{"D/Daten/mixed/f7.ini", mixed / "f7.ini"},
                                          {"D/Daten/mixed/f9.bin", mixed / "f9.bin"}});
        EXPECT_TRUE(check.valid) << check.output;
        EXPECT_DOUBLE_EQ(observer.progress.back(), observer.total);
        // This case must stay first in the table, since the others have nothing to compare with
        // before it. Its bytes are read now because the next run writes to the same target.
        if (c.workers == 0) {
            reference = EntriesBeforeTheReport(Target());
            referenceReport = WithoutDateLine(check.report);
            referenceFiles = observer.files;
            // Two empty strings would compare equal, so an empty reference would let the later
            // checks pass without comparing anything.
            ASSERT_FALSE(reference.empty());
            continue;
        }
        // Compared inside EXPECT_TRUE, so a mismatch prints the short message and not two archives
        // of over 8 MB each.
        EXPECT_TRUE(EntriesBeforeTheReport(Target()) == reference) << "the entries differ";
        EXPECT_EQ(WithoutDateLine(check.report), referenceReport);
        EXPECT_EQ(observer.files, referenceFiles);
    }
}

// Stops at the tenth of 61 files while four workers are busy ahead of the writer, so there are
// finished and half-finished results to throw away.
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
    // The condition holds only while exactly ten files have started, so an eleventh would show
    // that the run went on after being told to stop.
    EXPECT_EQ(m_observer.files.size(), 10u);
    EXPECT_TRUE(fs::is_empty(m_d / "out"));
    EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tmp"));
    // The workers end at their next look and let their files go.
    win::CWorkerPool::WaitForAllThreads();
#ifndef _WIN32
    // Looks through the process's open descriptors for one that still leads to drive D. This has
    // to follow the wait above, as a worker still running may rightly hold its file open.
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // With the error code, a descriptor that cannot be read gives an empty path, which matches
        // nothing, where the other overload would throw.
        EXPECT_EQ(fs::read_symlink(fd, error).string().find(m_d.string()), std::string::npos);
    }
#endif
}

// Hands 30 noise files of 100000 bytes to four workers and takes the results back in order. Noise
// hardly shrinks, so holding all of them would take about 3 MB against a budget of 250000 bytes.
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
        // Refers to the archive, so it lives in a block of its own that ends before the archive is
        // closed.
        DeflateAhead ahead(archive, 4, memory);
        for (int i = 0; i < 30; ++i) {
            std::wstring file = L"D:\\Daten\\mid\\f" + std::to_wstring(i) + L".bin";
            ahead.Add({MakeEntryName(file), file, true});
        }
        ahead.EndOfFiles();
        for (std::size_t i = 0; i < 30; ++i) {
            std::optional<ArchiveWriter::DeflatedFile> done;
            // Wait may come back after its 50 ms with nothing finished, so it is asked again until
            // file i is there.
            while (!done) {
                done = ahead.Wait(i, 0, std::chrono::milliseconds(50)).done;
            }
            // Checked before the bytes are used: every file must come back deflated in memory, not
            // left for the writer to read.
            ASSERT_EQ(done->outcome, ArchiveWriter::DeflatedFile::Outcome::InMemory) << i;
            EXPECT_EQ(done->bytes, 100000u);
            EXPECT_EQ(
                archive.AddDeflated(
                    MakeEntryName(L"D:\\Daten\\mid\\f" + std::to_wstring(i) + L".bin"), *done),
                ArchiveWriter::Result::Added);
        }
        // Read after all 30 results have been taken, so the peak covers the whole course.
        EXPECT_LE(ahead.PeakMemory(), 250000u);
    }
    ASSERT_TRUE(archive.Close());
    test::ArchiveCheck check =
        test::CheckArchive(Target(), {{"D/Daten/mid/f29.bin", mid / "f29.bin"}});
    EXPECT_TRUE(check.valid) << check.output;
}

#ifndef _WIN32
// Linux only: a small file system of the host, readers that run as host programs, and /proc.

TEST_F(PackingRunTest, AnArchiveThatCannotBeWrittenEndsTheRunAndLeavesNothing) {
    // The 8 MiB of noise cannot be deflated into 256 KiB, so writing must fail partway. The mount
    // lasts until the end of the test, so the check for an empty folder looks at the small file
    // system itself.
    test::ScopedTmpfs small(m_d / "out", 256 * 1024);
    if (!small.Mounted()) {
        GTEST_SKIP() << "no right to mount a small file system for the full disk";
    }
    Select(0, L"D:\\Daten\\large");
    EXPECT_EQ(PackingRun(m_job, m_observer).Run(), Result::NotWritten);
    EXPECT_TRUE(fs::is_empty(m_d / "out"));
    EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tmp"));
}

// Packs names and dates that readers tend to disagree on, then has a Python script check the
// archive against a manifest of entry names and host files.
TEST_F(PackingRunTest, EveryReaderExtractsTheArchiveAsWritten) {
    const fs::path names = m_d / "Daten" / "names";
    // Host name, entry name below D/Daten/names/, content.
    struct File {
        std::string host, entry, content;
    };
    // Host and entry name differ in one case only: the byte FF is not valid UTF-8 and is stored as
    // the replacement character U+FFFD, the bytes EF BF BD.
    const std::vector<File> files = {
        {"sp\xC3\xA4t.ini", "sp\xC3\xA4t.ini", "umlaut"},
        {"Ma\xC3\x9F.ini", "Ma\xC3\x9F.ini", "sharp s"},
        {"\xE8\xA8\xAD\xE5\xAE\x9A.ini", "\xE8\xA8\xAD\xE5\xAE\x9A.ini", "CJK"},
        {"\xF0\x9F\x98\x80.ini", "\xF0\x9F\x98\x80.ini", "emoji"},
        {"a:b.ini", "a:b.ini", "colon"},
        {"100%.ini", "100%.ini", "percent"},
        {"with space.ini", "with space.ini", "space"},
        {"bad\xFF.ini", "bad\xEF\xBF\xBD.ini", "not UTF-8"},
        {"empty.ini", "empty.ini", ""},
        {"1970.ini", "1970.ini", "before 1980"},
        {"2200.ini", "2200.ini", "after 2107"},
        {"Unterordner/tief.ini", "Unterordner/tief.ini", "in a folder"},
    };
    for (const File& file : files) {
        test::TestPrefix::WriteFile(names / file.host, file.content);
    }
    std::tm future{};
    // January 1, 2200 in local time: tm_year counts from 1900, the month stays 0, and -1 lets
    // mktime work out summer time.
    future.tm_year = 2200 - 1900, future.tm_mday = 1, future.tm_isdst = -1;
    for (const auto& [name, stamp] : std::vector<std::pair<std::string, std::time_t>>{
             {"1970.ini", 86400}, {"2200.ini", std::mktime(&future)}}) {
        // Sets access and modification time alike. It has to follow the writing of the files,
        // which would set the modification time to the present again. ZIP's DOS dates run from
        // 1980 to 2107, so both stamps fall outside them.
        timespec times[2] = {{stamp, 0}, {stamp, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (names / name).c_str(), times, 0), 0);
    }
    Select(0, L"D:\\Daten\\names");
    ASSERT_EQ(PackingRun(m_job, m_observer).Run(), Result::Finished);

    // Writes two digits per byte, high half first: 'D' becomes "44". The unsigned char keeps bytes
    // above 7F from turning into negative indexes.
    auto hex = [](const std::string& bytes) {
        std::string out;
        for (unsigned char c : bytes) {
            out += "0123456789abcdef"[c >> 4];
            out += "0123456789abcdef"[c & 15];
        }
        return out;
    };
    // One line per file: entry name and host path, both in hex with a tab between, so no byte of a
    // name can be taken for a separator. The inner block closes the stream, and so flushes it,
    // before the script reads the file.
    const fs::path manifest = m_prefix.Root() / "manifest";
    {
        std::ofstream out(manifest);
        for (const File& file : files) {
            out << hex("D/Daten/names/" + file.entry) << '\t' << hex((names / file.host).string())
                << '\n';
        }
    }
    std::string output;
    EXPECT_EQ(test::RunCommand("python3 " + test::ShellQuoted(TARVOK_READERS) + " " +
                                   test::ShellQuoted(Target()) + " " + test::ShellQuoted(manifest),
                               &output),
              0)
        << output;
}

TEST_F(PackingRunTest, TheReportIsStoredWhereProcIsNotMounted) {
    Select(0, L"D:\\Daten\\Config");
    // The run in a child of its own mount namespace, where /proc is gone (as in some
    // containers and sandboxes).
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The order matters: first a namespace of its own, then all mounts made private so that
        // the unmounting does not spread to the host, and only then /proc detached.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            umount2("/proc", MNT_DETACH) != 0) {
            _exit(77);
        }
        RecordingObserver observer;
        // Exit codes tell the parent what happened: 77 no right to unmount, 78 /proc still there,
        // 0 finished, 1 any other result. Only 77 skips the test; 78 and 1 fail it.
        _exit(access("/proc/self", F_OK) == 0                         ? 78
              : PackingRun(m_job, observer).Run() == Result::Finished ? 0
                                                                      : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "needs the right to unmount /proc in a mount namespace of its own";
    }
    ASSERT_EQ(WEXITSTATUS(status), 0);
    test::ArchiveCheck check = test::CheckArchive(Target());
    EXPECT_TRUE(check.valid) << check.output;
    ASSERT_FALSE(check.entries.empty());
    EXPECT_EQ(check.entries.back(), "TarvokZIP.txt");
    EXPECT_NE(check.report.find("\tD:\\Daten\\Config\\Setup.ini\n"), std::string::npos)
        << check.report;
}

#endif

TEST_F(PackingRunTest, TheReportsStandInInsideASourceIsNeitherPackedNorReported) {
    // The temporary folder inside the packed folder, on a file system without unnamed files
    // (FAT, FUSE; on Windows every one): the report is a hidden stand-in file there while the
    // run walks past it.
    const fs::path tmp = m_d / "Daten" / "Config" / "tmp";
    test::TestPrefix::MakeDir(tmp);
#ifndef _WIN32
    const fs::path backing = test::TestPrefix::MakeDir(m_prefix.Root() / "tmp-backing");
    // Mounted over the temporary folder inside Config, with its files kept in a backing folder
    // outside the source, so the walk meets them only through the mount.
    test::ScopedFuseMirror mirror(backing, tmp);
    if (!mirror.Mounted()) {
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    }
#endif
    // Set before the run, which is to put its report here, inside the very folder it packs.
    m_prefix.Env().Set("TMP", tmp.string());
    Select(0, L"D:\\Daten\\Config");
    ASSERT_EQ(PackingRun(m_job, m_observer).Run(), Result::Finished);
    test::ArchiveCheck check = test::CheckArchive(Target());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.report.find(".~"), std::string::npos) << check.report;
    // The count of 2 and the two lines that follow it leave no room for a third file in this
    // section.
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
