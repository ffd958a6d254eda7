/*
 * Runs whole packing jobs under conditions arranged through the host system and judges them by
 * what is left on disk. One case limits the space for the archive, one has outside programs
 * extract awkward names and dates, and one packs in a child process that has no /proc. Each
 * selects its source through the shared fixture before the run starts, because the run takes its
 * files from that job. The two cases that need mount rights skip themselves when these are
 * refused.
 */
#include "ArchiveCheck.h"
#include "HostCommand.h"
#include "PackingRunFixture.h"
#include "ScopedTmpfs.h"
#include "TestPrefix.h"
#include "pack/PackingRun.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Result = PackingRun::Result;

// Cases that only Linux can run: a small file system of the host, readers that run as host
// programs, and /proc.

TEST_F(PackingRunTest, AnArchiveThatCannotBeWrittenEndsTheRunAndLeavesNothing) {
    // Covers the archive's folder until the test ends, so the emptiness check below looks at this
    // mount. Its 256 KiB face a source of 8 MiB of noise, 32 times as much.
    test::ScopedTmpfs small(m_d / "out", 256 * 1024);
    if (!small.Mounted()) {
        GTEST_SKIP() << "no right to mount a small file system for the full disk";
    }
    Select(0, L"D:\\Daten\\large");
    EXPECT_EQ(PackingRun(m_job, m_observer).Run(), Result::NotWritten);
    EXPECT_TRUE(fs::is_empty(m_d / "out"));
    EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tmp"));
}

TEST_F(PackingRunTest, EveryReaderExtractsTheArchiveAsWritten) {
    const fs::path names = m_d / "Daten" / "names";
    // Host name, entry name below D/Daten/names/, content.
    struct File {
        std::string host, entry, content;
    };
    // Host and entry name differ only for the byte FF, which is not valid UTF-8 and is expected as
    // EF BF BD, the replacement character U+FFFD.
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
    // ZIP's DOS date field spans 1980 to 2107, so both stamps fall outside it. They are set after
    // the files are written, since writing would renew the modification time.
    std::tm future{};
    future.tm_year = 2200 - 1900, future.tm_mday = 1, future.tm_isdst = -1;
    for (const auto& [name, stamp] : std::vector<std::pair<std::string, std::time_t>>{
             {"1970.ini", 86400}, {"2200.ini", std::mktime(&future)}}) {
        timespec times[2] = {{stamp, 0}, {stamp, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (names / name).c_str(), times, 0), 0);
    }
    Select(0, L"D:\\Daten\\names");
    ASSERT_EQ(PackingRun(m_job, m_observer).Run(), Result::Finished);

    // Hex keeps arbitrary name bytes clear of the manifest's tab and newline separators. The
    // unsigned type keeps the index in range: C3 gives 12 and 3, hence "c3".
    auto hex = [](const std::string& bytes) {
        std::string out;
        for (unsigned char c : bytes) {
            out += "0123456789abcdef"[c >> 4];
            out += "0123456789abcdef"[c & 15];
        }
        return out;
    };
    const fs::path manifest = m_prefix.Root() / "manifest";
    {
        // The enclosing block closes the stream, so the manifest is complete before the readers
        // open it.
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
        // The mounts are made private before /proc is detached; otherwise the unmount could spread
        // to the parent's namespace.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            umount2("/proc", MNT_DETACH) != 0) {
            _exit(77);
        }
        RecordingObserver observer;
        // The exit code carries the result to the parent, with 78 meaning /proc is still there.
        // _exit keeps the child from running the test program's own cleanup.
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
