// The packing cases that only Linux can stage: a full disk (a small tmpfs), files and folders
// without the right to read or delete them, a FIFO among the sources, a FUSE mirror that makes
// no unnamed files, host names that are no UTF-8, times past the year 9999, and the readers we
// did not write (7-Zip) over a 4 GiB source.

#include "ArchiveCheck.h"
#include "DialogInput.h"
#include "Fixtures.h"
#include "HostCommand.h"
#include "HostScene.h"
#include "InjectedFaults.h"
#include "PackingFixture.h"
#include "Permissions.h"
#include "Resource.h"
#include "ScopedFuseMirror.h"
#include "ScopedTmpfs.h"
#include "TestPrefix.h"
#include "pack/ArchiveFaults.h"
#include "platform/afx/TestHooks.h"
#include "ui/TarvokZIPDlg.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

using namespace afx;
namespace fs = std::filesystem;
using test::IsReportDate;
using test::kConfig;
using test::PackingTest;

// Each round puts "old archive" at the target, makes the run over it end early, and expects the
// same bytes and no second file beside them. A run that deleted or truncated the old archive
// before the new one was complete would fail here.
TEST_F(PackingTest, TheOldArchiveStaysUntilTheNewOneIsWhole) {
    test::ScopedTmpfs small(D() / "full", 64 * 1024);
    if (!small.Mounted()) {
        GTEST_SKIP() << "no right to mount a small file system for the full disk";
    }
    // Data that does not compress, more than the small file system holds.
    test::TestPrefix::WriteFile(D() / "Daten" / "Config" / "noise.bin", test::Noise(300000));
    struct Case {
        const char* name;
        fs::path target;
        bool cancel;
        std::wstring message;
    };
    for (const Case& c : std::vector<Case>{
             {"a cancelled run", Target(), true, L"Cancelled!"},
             {"a full disk", D() / "full" / "TarvokZIP.zip", false,
              L"D:\\full\\TarvokZIP.zip could not be written!"},
         }) {
        SCOPED_TRACE(c.name);
        hooks::ClearMessageBoxes();
        test::TestPrefix::WriteFile(c.target, "old archive");
        // fs::relative gives a path such as full/TarvokZIP.zip. The drive goes in front and the
        // next line turns the slashes, so the result is D:\full\TarvokZIP.zip, the form that the
        // expected message uses.
        m_strTarget = L"D:\\" + fs::relative(c.target, D()).wstring();
        std::replace(m_strTarget.begin(), m_strTarget.end(), L'/', L'\\');
        Open([this](ZipJob&) { SelectOnly({kConfig}); });
        // Queued before Start, which comes back only when the run is over and the progress dialog
        // has gone.
        if (c.cancel) {
            hooks::QueueDialogAction(IDD_TARVOKZIP_WAIT,
                                     [](CDialogEx& run) { test::Click(run.GetDlgItem(IDCANCEL)); });
        }
        // The first IDOK agrees to the overwriting and the second answers the run's closing
        // message, so the text to compare is messages[1].
        std::vector<std::wstring> messages = Start({IDOK, IDOK});
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1], c.message);
        std::ifstream kept(c.target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old archive");
        EXPECT_EQ(
            std::distance(fs::directory_iterator(c.target.parent_path()), fs::directory_iterator()),
            1);
        m_dialog.reset();
    }
}

TEST_F(PackingTest, ATargetThatCannotBeDeletedStopsTheCommand) {
    test::TestPrefix::WriteFile(Target(), "old archive");
    Open();
    // On Linux, deleting a file needs write permission on its folder, not on the file. Read and
    // execute alone let the run see that the archive exists, hence the question, but not remove
    // it, hence the second message.
    fs::permissions(D() / "out", fs::perms::owner_read | fs::perms::owner_exec);
    std::vector<std::wstring> messages;
    {
        test::ScopedFilePermissions permissions;
        messages = Start({IDOK, IDOK});
    }
    fs::permissions(D() / "out", fs::perms::owner_all);
    EXPECT_EQ(messages, (std::vector<std::wstring>{
                            L"D:\\out\\TarvokZIP.zip already exists! Do you want to overwrite it?",
                            L"D:\\out\\TarvokZIP.zip could not be overwritten!"}));
    // 11 is the length of "old archive": the refused command has left the file as it was.
    EXPECT_EQ(fs::file_size(Target()), 11u);
}

TEST_F(PackingTest, FilesThatCannotBeReadAreMarkedAndTheArchiveStaysWhole) {
    // Opening a FIFO for reading blocks until a writer comes, so a run that took the pipe for a
    // plain file would hang. The count of 2 expected below covers Setup.ini and sub/b.cfg and
    // leaves the pipe out.
    ASSERT_EQ(mkfifo((D() / "Daten" / "Config" / "pipe").c_str(), 0600), 0);
    m_strTarget = L"D:\\Daten\\Config\\TarvokZIP.zip"; // inside a source
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    test::InjectedFaults faults;
    ArchiveFaults::Scope injected(faults);
    faults.FailNextReadAfter(1);
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    test::ArchiveCheck check = test::CheckArchive(
        D() / "Daten" / "Config" / "TarvokZIP.zip",
        {{"D/Daten/Config/sub/b.cfg", D() / "Daten" / "Config" / "sub" / "b.cfg"}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_TRUE(check.unzipValid) << check.output;
    // The file whose read failed has no entry at all, not a shortened one; its line in the report
    // carries the Error mark instead.
    EXPECT_EQ(std::count(check.entries.begin(), check.entries.end(), "D/Daten/Config/Setup.ini"),
              0);
    // The archive being written has no name until it is whole: the walk never meets it, and
    // no line of the report names it.
    EXPECT_NE(check.report.find("  (Number of files:: 2)\n"
                                "Error:\tD:\\Daten\\Config\\Setup.ini\n"
                                "\tD:\\Daten\\Config\\sub\\b.cfg\n\n"),
              std::string::npos)
        << check.report;
}

TEST_F(PackingTest, AnArchiveMetUnderAStandInNameIsReportedUnderTheTarget) {
    // A file system without unnamed files (FAT, some network shares) under the source.
    fs::path config = D() / "Daten" / "Config";
    fs::path mirrored = m_prefix.Root() / "mirrored";
    // The real folder moves out of the source tree and the mirror shows it at its old path, so
    // what the run reads and writes below Config goes through FUSE.
    fs::rename(config, mirrored);
    test::ScopedFuseMirror mirror(mirrored, config);
    if (!mirror.Mounted()) {
        fs::rename(mirrored, config);
        GTEST_SKIP() << "needs the right to mount a FUSE file system";
    }
    m_strTarget = L"D:\\Daten\\Config\\TarvokZIP.zip"; // inside a source
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    test::ArchiveCheck check = test::CheckArchive(config / "TarvokZIP.zip");
    EXPECT_TRUE(check.valid) << check.output;
    // The count is 3 because the walk meets Setup.ini, sub/b.cfg and the archive being written,
    // which needs a name on this file system. The report marks that file as an Error and gives it
    // the target's name, not the temporary one.
    EXPECT_NE(check.report.find("  (Number of files:: 3)\n"
                                "Error:\tD:\\Daten\\Config\\TarvokZIP.zip\n"
                                "\tD:\\Daten\\Config\\Setup.ini\n"),
              std::string::npos)
        << check.report;
    EXPECT_EQ(check.report.find(".~"), std::string::npos) << check.report;
    // m_dialog belongs to the fixture and would outlive the local mirror. Resetting it here ends
    // the dialog while the file system is still mounted.
    m_dialog.reset();
}

TEST_F(PackingTest, AnArchiveThatCannotBeWrittenIsReportedAndRemoved) {
    test::ScopedTmpfs small(D() / "full", 64 * 1024);
    if (!small.Mounted()) {
        GTEST_SKIP() << "no right to mount a small file system for the full disk";
    }
    // Data that does not compress, more than the small file system holds.
    test::TestPrefix::WriteFile(D() / "Daten" / "Config" / "noise.bin", test::Noise(300000));
    test::TestPrefix::MakeDir(D() / "readonly");
    fs::permissions(D() / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        std::wstring target;
        std::wstring message;
    };
    // The full disk fails while data is being written, the missing and the read-only folder when
    // the file is to be created. The user gets a single message of the same wording for each.
    for (const Case& c : std::vector<Case>{
             {L"D:\\full\\TarvokZIP.zip", L"D:\\full\\TarvokZIP.zip could not be written!"},
             {L"D:\\missing\\a.zip", L"D:\\missing\\a.zip could not be written!"},
             {L"D:\\readonly\\a.zip", L"D:\\readonly\\a.zip could not be written!"},
         }) {
        hooks::ClearMessageBoxes();
        m_strTarget = c.target;
        Open();
        std::vector<std::wstring> messages;
        {
            test::ScopedFilePermissions permissions;
            messages = Start();
        }
        EXPECT_EQ(messages, std::vector<std::wstring>{c.message});
        // The button still reads Cancel after a failed run; a finished one changes it to Close.
        EXPECT_EQ(m_dialog->GetDlgItem(IDCANCEL)->GetWindowTextW(), L"Cancel");
        m_dialog.reset();
    }
    fs::permissions(D() / "readonly", fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(D() / "full" / "TarvokZIP.zip"));
    EXPECT_FALSE(fs::exists(D() / "missing"));
    EXPECT_FALSE(fs::exists(D() / "readonly" / "a.zip"));
}

// Deflates 4 GiB: a suite of its own, which make test runs and make check leaves out.
class PackingGigabytes : public PackingTest {};

TEST_F(PackingGigabytes, ASourceOfFourGigabytesIsPackedWithZip64) {
    fs::path big = test::TestPrefix::WriteFile(D() / "Daten" / "Config" / "huge.bin");
    // The file grows by zeros, which deflate to a small fraction. It is the uncompressed size,
    // 4294967297, that no longer fits the 32-bit field of a plain zip header and calls for Zip64.
    fs::resize_file(big, (4ull << 30) + 1);
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    std::string output;
    EXPECT_EQ(test::RunCommand("7z t '" + Target().string() + "'", &output), 0) << output;
    test::ArchiveCheck check = test::CheckArchive(Target());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_TRUE(check.unzipValid) << check.output;
    EXPECT_NE(check.report.find("\tD:\\Daten\\Config\\huge.bin\n"), std::string::npos);
    EXPECT_EQ(check.report.find("Error:"), std::string::npos);
}

TEST_F(PackingTest, HostileNamesLeaveTheArchiveAndTheReportReadable) {
    fs::path config = D() / "Daten" / "Config";
    // CASE.ini and case.ini are one name by Windows rules, so the second is reported as an Error
    // and not stored. a:b.ini and ab.ini must stay two entries, which they would not if the colon
    // were simply dropped.
    for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
             {"bad\xFF.ini", "not UTF-8"},
             {"x\nError:\tD:fake.ini", "a line break"},
             {"CASE.ini", "upper"},
             {"case.ini", "lower"},
             {"a:b.ini", "with colon"},
             {"ab.ini", "without colon"},
             {"future.ini", "2200"},
         }) {
        test::TestPrefix::WriteFile(config / name, content);
    }
    // tm_year counts from 1900, so 2200 becomes 300. The zeroed month is January, and -1 leaves
    // the question of daylight saving to mktime.
    std::tm when{};
    when.tm_year = 2200 - 1900, when.tm_mday = 1, when.tm_isdst = -1;
    std::time_t stamp = std::mktime(&when);
    timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (config / "future.ini").c_str(), times, 0), 0);
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));

    test::ArchiveCheck check = test::CheckArchive(
        Target(), {{"D/Daten/Config/CASE.ini", config / "CASE.ini"},
                   {"D/Daten/Config/a:b.ini", config / "a:b.ini"},
                   {"D/Daten/Config/ab.ini", config / "ab.ini"},
                   {"D/Daten/Config/bad\xEF\xBF\xBD.ini", config / "bad\xFF.ini"}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_TRUE(check.unzipValid) << check.output;
    std::string output;
    EXPECT_EQ(test::RunCommand("7z t '" + Target().string() + "'", &output), 0) << output;
    // The DOS date of a zip entry has 7 bits for the years from 1980, so it ends at 2107, and it
    // counts seconds in twos, so it ends at 58. The year 2200 is held at that last moment.
    EXPECT_EQ(check.times["D/Daten/Config/future.ini"],
              (std::vector<int>{2107, 12, 31, 23, 59, 58}));
    // Written as it is, the line break in the second name would begin a report line that looks
    // like a real error. rfind with position 0 tests just the start of the line.
    for (const std::string& line : Lines(check.report)) {
        EXPECT_NE(line.rfind("Error:\tD:fake", 0), 0u) << "a forged line";
    }
    // The line break and the tab in that name each come out as U+FFFD, the bytes EF BF BD. The
    // literal is split after \xBD because a hex escape takes in the hex digits that follow it, and
    // the E of Error and the D of D: are such digits.
    for (const char* line : {
             "\tD:\\Daten\\Config\\a:b.ini\n", // a file keeps its own name: the colon stays
             "\tD:\\Daten\\Config\\ab.ini\n",
             "\tD:\\Daten\\Config\\bad\xEF\xBF\xBD.ini\n",
             "\tD:\\Daten\\Config\\CASE.ini\n",
             "Error:\tD:\\Daten\\Config\\case.ini\n",
             "\tD:\\Daten\\Config\\x\xEF\xBF\xBD"
             "Error:\xEF\xBF\xBD"
             "D:fake.ini\n",
         }) {
        EXPECT_NE(check.report.find(line), std::string::npos) << line << check.report;
    }
}

TEST_F(PackingTest, AFileDatedInTheYearTenThousandIsStored) {
    // Only a memory file system keeps such a date.
    test::ScopedTmpfs future(D() / "Daten" / "Config" / "future", 1024 * 1024);
    if (!future.Mounted()) {
        GTEST_SKIP() << "no right to mount a memory file system";
    }
    fs::path file = test::TestPrefix::WriteFile(D() / "Daten" / "Config" / "future" / "a.ini", "a");
    // 253402300800 seconds after the epoch is 10000-01-01 00:00:00 UTC, the first moment whose
    // year needs five digits. The entry's date is held at the end of 2107, as for any year past
    // the DOS range.
    timespec times[2] = {{253402300800, 0}, {253402300800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    test::ArchiveCheck check =
        test::CheckArchive(Target(), {{"D/Daten/Config/future/a.ini", file}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.times["D/Daten/Config/future/a.ini"],
              (std::vector<int>{2107, 12, 31, 23, 59, 58}));
}

TEST_F(PackingTest, AReportThatCannotBeWrittenWholeIsLeftOut) {
    test::ScopedTmpfs tiny(m_prefix.Root() / "tinytmp", 4096);
    if (!tiny.Mounted()) {
        GTEST_SKIP() << "no right to mount a small file system for the full temporary folder";
    }
    // Each of these names makes a report line of 62 or 63 bytes, from the tab to the line break. A
    // hundred of them come to 6290 bytes, more than the 4096 of the temporary folder, so the
    // report fails partway.
    for (int i = 0; i < 100; ++i) {
        test::TestPrefix::WriteFile(
            D() / "Daten" / "Config" /
                ("a file with a rather long name, number " + std::to_string(i) + ".ini"),
            "x");
    }
    m_prefix.Env().Set("TMP", (m_prefix.Root() / "tinytmp").string());
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    // The sources are whole and kept; the user is told that the report is not there.
    EXPECT_EQ(Start(),
              (std::vector<std::wstring>{
                  L"Finished! The report TarvokZIP.txt could not be added to the archive."}));
    // Close instead of Cancel: the run counts as finished although its report is absent.
    EXPECT_EQ(m_dialog->GetDlgItem(IDCANCEL)->GetWindowTextW(), L"Close");
    test::ArchiveCheck check = test::CheckArchive(Target());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(std::count(check.entries.begin(), check.entries.end(), "TarvokZIP.txt"), 0);
    EXPECT_EQ(check.entries.size(), 6u + 100u); // D/ to sub/b.cfg as usual, and the new files
    // The part of the report that did fit must not stay behind in the temporary folder.
    EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tinytmp"));
}
