#include "ArchiveCheck.h"
#include "DialogInput.h"
#include "Fixtures.h"
#include "HostCommand.h"
#include "HostScene.h"
#include "InjectedFaults.h"
#include "MainDialogFixture.h"
#include "Permissions.h"
#include "Resource.h"
#include "ScopedFuseMirror.h"
#include "ScopedTmpfs.h"
#include "TestPrefix.h"
#include "pack/ArchiveFaults.h"
#include "pack/ArchiveWriter.h"
#include "platform/afx/TestHooks.h"
#include "platform/afx/UserApi.h"
#include "platform/win/WorkerPool.h"
#include "ui/TarvokZIPDlg.h"
#include "ui/TarvokZIPWaitDlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <sys/stat.h>

using namespace afx;
namespace fs = std::filesystem;

namespace {

// "dd.mm.yyyy HH:MM:SS"
bool IsReportDate(const std::string& line) {
    const std::string shape = "00.00.0000 00:00:00";
    if (line.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == '0' ? !digit : line[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

constexpr int kConfig = test::kConfigRow;
constexpr int kLog = test::kLogRow;
constexpr int kFirstCustom = test::kFirstCustomRow;

// An installation with a few files, the main dialog on it, and Start pressed as a user does.
class PackingTest : public test::MainDialogFixture {
protected:
    void SetUp() override {
        MainDialogFixture::SetUp();
        m_prefix.InstallSuite({"Tarvok.ini"}, {"Config/Setup.ini", "Config/sub/b.cfg"});
        test::TestPrefix::MakeDir(m_d / "out");
        m_strTarget = L"D:\\out\\TarvokZIP.zip";
    }

    fs::path Target() const { return m_d / "out" / "TarvokZIP.zip"; }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }
};

} // namespace

TEST_F(PackingTest, StartPacksEverySelectedFileOnceWithTheReportLast) {
    Open();
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    EXPECT_EQ(m_dialog->GetDlgItem(IDCANCEL)->GetWindowTextW(), L"Close");
    test::ArchiveCheck check = test::CheckArchive(
        Target(),
        {{"D/Daten/Config/Setup.ini", m_d / "Daten" / "Config" / "Setup.ini"},
         {"D/Daten/Config/sub/b.cfg", m_d / "Daten" / "Config" / "sub" / "b.cfg"},
         {"C/Program Files/Tarvok/Tarvok.ini", m_c / "Program Files" / "Tarvok" / "Tarvok.ini"}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_TRUE(check.unzipValid) << check.output;
    EXPECT_EQ(check.entries, (std::vector<std::string>{
                                 "D/", "D/Daten/", "D/Daten/Config/", "D/Daten/Config/Setup.ini",
                                 "D/Daten/Config/sub/", "D/Daten/Config/sub/b.cfg", "C/",
                                 "C/Program Files/", "C/Program Files/Tarvok/",
                                 "C/Program Files/Tarvok/Tarvok.ini", "TarvokZIP.txt"}));
    std::vector<std::string> lines = Lines(check.report);
    ASSERT_GT(lines.size(), 8u);
    EXPECT_TRUE(IsReportDate(lines[0])) << lines[0];
    EXPECT_EQ(lines[1].rfind("PC: ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("User: ", 0), 0u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 9),
              (std::vector<std::string>{
                  "", "%DATEN%: D:\\Daten\\", "%TARVOK%: C:\\Program Files\\Tarvok\\",
                  "%APPDATA%: \\", "", "Config: D:\\Daten\\Config\\*.*  (Number of files:: 2)"}));
    std::string report = check.report;
    EXPECT_NE(report.find("\nConfig: D:\\Daten\\Config\\*.*  (Number of files:: 2)\n"
                          "\tD:\\Daten\\Config\\Setup.ini\n\tD:\\Daten\\Config\\sub\\b.cfg\n\n"),
              std::string::npos);
    EXPECT_NE(report.find("\nlog: D:\\Daten\\log\\*.*  (Number of files:: 0)\n\n"),
              std::string::npos);
    EXPECT_EQ(report.find("Additional files"), std::string::npos); // not selected
}

// Start while a selected row is still being counted waits for that count, then packs the job
// as it stands: the archive, the report's counts and the bar all follow the edit.
TEST_F(PackingTest, StartAfterAnEditWaitsForTheCount) {
    Open([this](ZipJob& job) {
        job.m_sources[kConfig].m_bMaskEditable = true;
        SelectOnly({kConfig});
    });
    const UINT mask = IDC_ROW_MASK + kConfig;
    {
        win::CWorkerPool::HoldScope hold;
        Item(mask)->SetWindowTextW(L"Setup.ini");
        test::Focus(Item(mask));
        test::Focus(Item(IDC_TARGET_FILE));
        test::Pump();
        ASSERT_TRUE(m_dialog->IsCountPending(kConfig));
        hooks::QueueMessageBoxAnswer(IDOK);
        test::Click(Item(IDC_START));
        test::Pump();
        EXPECT_TRUE(hooks::ShownMessages().empty());
        EXPECT_FALSE(fs::exists(Target()));
        EXPECT_TRUE(test::ShowsWaitCursor());
    }
    ASSERT_TRUE(test::WaitFor([] { return !hooks::ShownMessages().empty(); }, 60000));
    EXPECT_EQ(hooks::ShownMessages()[0].text, L"Finished!");
    EXPECT_FALSE(test::ShowsWaitCursor());
    test::ArchiveCheck check = test::CheckArchive(Target());
    ASSERT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.entries,
              (std::vector<std::string>{"D/", "D/Daten/", "D/Daten/Config/",
                                        "D/Daten/Config/Setup.ini", "TarvokZIP.txt"}));
    const std::string config = "\nConfig: D:\\Daten\\Config\\Setup.ini  (Number of files:: 1)\n";
    const std::size_t summary = check.report.find(config);
    ASSERT_NE(summary, std::string::npos) << check.report;
    EXPECT_NE(check.report.find(config, summary + 1), std::string::npos) << check.report;
}

TEST_F(PackingTest, TheExampleReportOfAClassicRunInGerman) {
    m_prefix.Env().Set("LANG", "de_DE.UTF-8");
    Open([this](ZipJob& job) {
        job.m_bClassic = true;
        job.m_sources[kConfig].m_strMask = L"Setup.ini";
        SelectOnly({kConfig});
    });
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Fertig!"}));
    test::ArchiveCheck check = test::CheckArchive(Target());
    ASSERT_TRUE(check.valid) << check.output;
    std::vector<std::string> lines = Lines(check.report);
    ASSERT_EQ(lines.size(), 12u) << check.report;
    std::string config = "Config: D:\\Daten\\Config\\Setup.ini  (Anzahl Dateien: 1)";
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
              (std::vector<std::string>{"", "%DATEN%: D:\\Daten\\",
                                        "%TARVOK%: C:\\Program Files\\Tarvok\\", "", config, "",
                                        config, "\tD:\\Daten\\Config\\Setup.ini", ""}));
    EXPECT_EQ(check.entries.back(), "TarvokZIP.txt");
}

TEST_F(PackingTest, AnExistingTargetIsReplacedOnlyWhenTheUserSaysSo) {
    struct Case {
        int answer;
        std::vector<std::wstring> messages;
        bool replaced;
    };
    std::wstring question = L"D:\\out\\TarvokZIP.zip already exists! Do you want to overwrite it?";
    for (const Case& c :
         std::vector<Case>{{IDCANCEL, {question}, false}, {IDOK, {question, L"Finished!"}, true}}) {
        hooks::ClearMessageBoxes();
        test::TestPrefix::WriteFile(Target(), "old archive");
        Open([this](ZipJob&) { SelectOnly({kConfig}); });
        EXPECT_EQ(Start({c.answer, IDOK}), c.messages);
        EXPECT_EQ(fs::file_size(Target()) != 11, c.replaced);
        m_dialog.reset();
    }
}

TEST_F(PackingTest, AFolderOfTheTargetsNameIsNeverReplaced) {
    test::TestPrefix::WriteFile(Target() / "inside.txt", "kept");
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    EXPECT_EQ(Start({IDOK, IDOK}),
              (std::vector<std::wstring>{
                  L"D:\\out\\TarvokZIP.zip already exists! Do you want to overwrite it?",
                  L"D:\\out\\TarvokZIP.zip could not be overwritten!"}));
    EXPECT_TRUE(fs::exists(Target() / "inside.txt"));
}

TEST_F(PackingTest, TheOldArchiveStaysUntilTheNewOneIsWhole) {
    test::ScopedTmpfs small(m_d / "full", 64 * 1024);
    if (!small.Mounted()) {
        GTEST_SKIP() << "no right to mount a small file system for the full disk";
    }
    // Data that does not compress, more than the small file system holds.
    test::TestPrefix::WriteFile(m_d / "Daten" / "Config" / "noise.bin", test::Noise(300000));
    struct Case {
        const char* name;
        fs::path target;
        bool cancel;
        std::wstring message;
    };
    for (const Case& c : std::vector<Case>{
             {"a cancelled run", Target(), true, L"Cancelled!"},
             {"a full disk", m_d / "full" / "TarvokZIP.zip", false,
              L"D:\\full\\TarvokZIP.zip could not be written!"},
         }) {
        SCOPED_TRACE(c.name);
        hooks::ClearMessageBoxes();
        test::TestPrefix::WriteFile(c.target, "old archive");
        m_strTarget = L"D:\\" + fs::relative(c.target, m_d).wstring();
        std::replace(m_strTarget.begin(), m_strTarget.end(), L'/', L'\\');
        Open([this](ZipJob&) { SelectOnly({kConfig}); });
        if (c.cancel) {
            hooks::QueueDialogAction(IDD_TARVOKZIP_WAIT,
                                     [](CDialogEx& run) { test::Click(run.GetDlgItem(IDCANCEL)); });
        }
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

TEST_F(PackingTest, AnOldArchiveInsideASourceIsNotPackedIntoTheNewOne) {
    m_strTarget = L"D:\\Daten\\Config\\TarvokZIP.zip";
    test::TestPrefix::WriteFile(m_d / "Daten" / "Config" / "TarvokZIP.zip", "old archive");
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    EXPECT_EQ(Start({IDOK, IDOK}),
              (std::vector<std::wstring>{L"D:\\Daten\\Config\\TarvokZIP.zip already exists! Do "
                                         L"you want to overwrite it?",
                                         L"Finished!"}));
    test::ArchiveCheck check = test::CheckArchive(m_d / "Daten" / "Config" / "TarvokZIP.zip");
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(
        std::count(check.entries.begin(), check.entries.end(), "D/Daten/Config/TarvokZIP.zip"), 0);
    EXPECT_NE(check.report.find("Error:\tD:\\Daten\\Config\\TarvokZIP.zip\n"), std::string::npos)
        << check.report;
}

TEST_F(PackingTest, ATargetThatCannotBeDeletedStopsTheCommand) {
    test::TestPrefix::WriteFile(Target(), "old archive");
    Open();
    fs::permissions(m_d / "out", fs::perms::owner_read | fs::perms::owner_exec);
    std::vector<std::wstring> messages;
    {
        test::ScopedFilePermissions permissions;
        messages = Start({IDOK, IDOK});
    }
    fs::permissions(m_d / "out", fs::perms::owner_all);
    EXPECT_EQ(messages, (std::vector<std::wstring>{
                            L"D:\\out\\TarvokZIP.zip already exists! Do you want to overwrite it?",
                            L"D:\\out\\TarvokZIP.zip could not be overwritten!"}));
    EXPECT_EQ(fs::file_size(Target()), 11u);
}

TEST_F(PackingTest, WithNothingSelectedTheArchiveHoldsTheReportOnly) {
    Open();
    test::Click(m_dialog->GetDlgItem(IDC_SELECT_ALL));
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    test::ArchiveCheck check = test::CheckArchive(Target());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.entries, std::vector<std::string>{"TarvokZIP.txt"});
    std::vector<std::string> lines = Lines(check.report);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "");
}

TEST_F(PackingTest, TwoSourcesOverOneFileStoreItOnce) {
    Open([this](ZipJob& job) {
        SelectOnly({kConfig, kFirstCustom});
        job.m_sources[kFirstCustom].m_strPath = L"d:\\DATEN\\config";
        job.m_sources[kFirstCustom].m_strMask = L"*.ini";
    });
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    test::ArchiveCheck check = test::CheckArchive(Target());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(std::count(check.entries.begin(), check.entries.end(), "D/Daten/Config/Setup.ini"),
              1);
    EXPECT_NE(
        check.report.find("Additional files: d:\\DATEN\\config\\*.ini  (Number of files:: 1)\n"
                          "\tD:\\DATEN\\config\\Setup.ini\n"),
        std::string::npos)
        << check.report;
}

TEST_F(PackingTest, EveryWayToCancelEndsTheRunAndLeavesNoArchive) {
    // Acted on the progress dialog at the run's first look at its window, as a user would.
    struct Case {
        const char* name;
        std::function<void(CDialogEx&)> cancel;
    };
    for (const Case& c : std::vector<Case>{
             {"the Cancel button", [](CDialogEx& run) { test::Click(run.GetDlgItem(IDCANCEL)); }},
             {"Escape", [](CDialogEx& run) { test::KeyPress(&run, VK_ESCAPE); }},
             {"the window's close button", [](CDialogEx& run) { test::Close(&run); }},
         }) {
        SCOPED_TRACE(c.name);
        Open([this](ZipJob&) { SelectOnly({kConfig, kLog}); });
        hooks::QueueDialogAction(IDD_TARVOKZIP_WAIT, [&c](CDialogEx& run) { c.cancel(run); });
        EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Cancelled!"}));
        EXPECT_FALSE(fs::exists(Target()));
        EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tmp"));
        EXPECT_EQ(m_dialog->GetDlgItem(IDCANCEL)->GetWindowTextW(), L"Cancel");
        m_dialog.reset();
    }
}

TEST_F(PackingTest, FilesThatCannotBeReadAreMarkedAndTheArchiveStaysWhole) {
    ASSERT_EQ(mkfifo((m_d / "Daten" / "Config" / "pipe").c_str(), 0600), 0);
    m_strTarget = L"D:\\Daten\\Config\\TarvokZIP.zip"; // inside a source
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    test::InjectedFaults faults;
    ArchiveFaults::Scope injected(faults);
    faults.FailNextReadAfter(1);
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    test::ArchiveCheck check = test::CheckArchive(
        m_d / "Daten" / "Config" / "TarvokZIP.zip",
        {{"D/Daten/Config/sub/b.cfg", m_d / "Daten" / "Config" / "sub" / "b.cfg"}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_TRUE(check.unzipValid) << check.output;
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
    fs::path config = m_d / "Daten" / "Config";
    fs::path mirrored = m_prefix.Root() / "mirrored";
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
    EXPECT_NE(check.report.find("  (Number of files:: 3)\n"
                                "Error:\tD:\\Daten\\Config\\TarvokZIP.zip\n"
                                "\tD:\\Daten\\Config\\Setup.ini\n"),
              std::string::npos)
        << check.report;
    EXPECT_EQ(check.report.find(".~"), std::string::npos) << check.report;
    m_dialog.reset();
}

TEST_F(PackingTest, AnArchiveThatCannotBeWrittenIsReportedAndRemoved) {
    test::ScopedTmpfs small(m_d / "full", 64 * 1024);
    if (!small.Mounted()) {
        GTEST_SKIP() << "no right to mount a small file system for the full disk";
    }
    // Data that does not compress, more than the small file system holds.
    test::TestPrefix::WriteFile(m_d / "Daten" / "Config" / "noise.bin", test::Noise(300000));
    test::TestPrefix::MakeDir(m_d / "readonly");
    fs::permissions(m_d / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        std::wstring target;
        std::wstring message;
    };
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
        EXPECT_EQ(m_dialog->GetDlgItem(IDCANCEL)->GetWindowTextW(), L"Cancel");
        m_dialog.reset();
    }
    fs::permissions(m_d / "readonly", fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(m_d / "full" / "TarvokZIP.zip"));
    EXPECT_FALSE(fs::exists(m_d / "missing"));
    EXPECT_FALSE(fs::exists(m_d / "readonly" / "a.zip"));
}

TEST_F(PackingTest, EnterInTheTargetFieldPacksToWhatItHolds) {
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    CWnd* target = m_dialog->GetDlgItem(IDC_TARGET_FILE);
    test::Focus(target);
    test::KeyPress(target, 'A', test::kControl);
    test::Type(target, L"D:\\out\\typed.zip");
    hooks::QueueMessageBoxAnswer(IDOK);
    test::KeyPress(target, VK_RETURN);
    EXPECT_TRUE(fs::exists(m_d / "out" / "typed.zip"));
    EXPECT_EQ(m_job->m_strTargetFile, L"D:\\out\\typed.zip");
}

TEST_F(PackingTest, WithNothingCountedTheBarStaysAtZero) {
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    for (ZipSource& source : m_job->m_sources) {
        source.m_dSizeKB = 0; // files that came after the count
    }
    int highest = 0;
    bool watched = false;
    hooks::QueueDialogAction(IDD_TARVOKZIP_WAIT, [&highest, &watched](CDialogEx& run) {
        CWnd* bar = run.GetDlgItem(IDC_WAIT_PROGRESS);
        test::EveryTurn(&run,
                        [&highest, bar] { highest = std::max(highest, test::ProgressPos(bar)); });
        watched = true;
    });
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    EXPECT_TRUE(watched);
    EXPECT_EQ(highest, 0);
    EXPECT_TRUE(test::CheckArchive(Target()).valid);
}

TEST(ProgressPosition, TheBarFollowsTheBytesAndStaysWithinItsEnds) {
    struct Case {
        double doneKB, totalKB;
        int position;
    };
    constexpr int kMax = CTarvokZIPWaitDlg::kProgressMax;
    for (const Case& c : std::vector<Case>{
             {0, 0, 0},                 // nothing counted
             {500, 0, 0},               // files that came after the count
             {0, 1000, 0},              // at the start
             {0.05, 1000, 0},           // less than a step
             {333, 1000, kMax / 3 - 3}, // truncated toward zero
             {1000, 1000, kMax},        // at the end
             {1500, 1000, kMax},        // more packed than counted
             {1, 4e9, 0},               // a step is 400 MB of a run of 4 TB
             {4e5, 4e9, 1},
         }) {
        EXPECT_EQ(CTarvokZIPWaitDlg::ProgressPosition(c.doneKB, c.totalKB), c.position)
            << c.doneKB << " of " << c.totalKB;
    }
}

// Deflates 4 GiB: a suite of its own, which make test runs and make check leaves out.
class PackingGigabytes : public PackingTest {};

TEST_F(PackingGigabytes, ASourceOfFourGigabytesIsPackedWithZip64) {
    fs::path big = test::TestPrefix::WriteFile(m_d / "Daten" / "Config" / "huge.bin");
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
    fs::path config = m_d / "Daten" / "Config";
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
    EXPECT_EQ(check.times["D/Daten/Config/future.ini"],
              (std::vector<int>{2107, 12, 31, 23, 59, 58}));
    for (const std::string& line : Lines(check.report)) {
        EXPECT_NE(line.rfind("Error:\tD:fake", 0), 0u) << "a forged line";
    }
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
    test::ScopedTmpfs future(m_d / "Daten" / "Config" / "future", 1024 * 1024);
    if (!future.Mounted()) {
        GTEST_SKIP() << "no right to mount a memory file system";
    }
    fs::path file = test::TestPrefix::WriteFile(m_d / "Daten" / "Config" / "future" / "a.ini", "a");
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
    for (int i = 0; i < 100; ++i) {
        test::TestPrefix::WriteFile(
            m_d / "Daten" / "Config" /
                ("a file with a rather long name, number " + std::to_string(i) + ".ini"),
            "x");
    }
    m_prefix.Env().Set("TMP", (m_prefix.Root() / "tinytmp").string());
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    // The sources are whole and kept; the user is told that the report is not there.
    EXPECT_EQ(Start(),
              (std::vector<std::wstring>{
                  L"Finished! The report TarvokZIP.txt could not be added to the archive."}));
    EXPECT_EQ(m_dialog->GetDlgItem(IDCANCEL)->GetWindowTextW(), L"Close");
    test::ArchiveCheck check = test::CheckArchive(Target());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(std::count(check.entries.begin(), check.entries.end(), "TarvokZIP.txt"), 0);
    EXPECT_EQ(check.entries.size(), 6u + 100u); // D/ to sub/b.cfg as usual, and the new files
    EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tinytmp"));
}

TEST_F(PackingTest, TheRunsOwnReportIsNeverPackedAsASourceFile) {
    struct Case {
        const char* name;
        fs::path tmp;
        bool reportInSource;
    };
    for (const Case& c : std::vector<Case>{
             {"inside a selected source", m_d / "Daten" / "Config", true},
             {"a folder no Windows path names", m_prefix.Root() / "odd\\tmp", false},
         }) {
        SCOPED_TRACE(c.name);
        hooks::ClearMessageBoxes();
        fs::remove(Target());
        test::TestPrefix::MakeDir(c.tmp);
        m_prefix.Env().Set("TMP", c.tmp.string());
        std::vector<fs::path> before(fs::directory_iterator(c.tmp), fs::directory_iterator());
        Open([this](ZipJob&) { SelectOnly({kConfig}); });
        EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
        test::ArchiveCheck check = test::CheckArchive(Target());
        EXPECT_TRUE(check.valid) << check.output;
        for (const std::string& entry : check.entries) {
            EXPECT_EQ(entry.find("Config/TarvokZIP"), std::string::npos) << entry;
        }
        EXPECT_EQ(check.entries.back(), "TarvokZIP.txt");
        // The report's file has no name: no walk meets it and no line names it.
        EXPECT_EQ(check.report.find("Config\\TarvokZIP"), std::string::npos) << check.report;
        if (c.reportInSource) {
            EXPECT_EQ(check.report.find("Config\\.~"), std::string::npos) << check.report;
        }
        std::vector<fs::path> after(fs::directory_iterator(c.tmp), fs::directory_iterator());
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << "left behind in " << c.tmp;
        m_dialog.reset();
    }
}

namespace {

// Faults met as the run takes up its first file: it throws there, or waits there until the
// test lets it go, as a run whose file stopped answering; the files after it read as usual.
class FirstFileFaults : public ArchiveFaults {
public:
    enum class Kind { Throws, Hangs };
    explicit FirstFileFaults(Kind kind) : m_kind(kind) {}

    std::optional<std::uint64_t> ReadableBytes() override {
        if (m_bMet.exchange(true)) {
            return std::nullopt;
        }
        if (m_kind == Kind::Throws) {
            throw std::runtime_error("the run's own code failed");
        }
        m_released.wait();
        return std::nullopt;
    }
    void Release() { m_release.set_value(); }
    bool Met() const { return m_bMet; }

private:
    Kind m_kind;
    std::atomic<bool> m_bMet = false;
    std::promise<void> m_release;
    std::shared_future<void> m_released = m_release.get_future().share();
};

} // namespace

TEST_F(PackingTest, ARunThatFailsOnItsWayEndsTheDialogAndLeavesNothing) {
    FirstFileFaults faults(FirstFileFaults::Kind::Throws);
    ArchiveFaults::Scope scope(faults);
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    EXPECT_EQ(Start(),
              (std::vector<std::wstring>{L"D:\\out\\TarvokZIP.zip could not be written!"}));
    m_dialog.reset();
    win::CWorkerPool::WaitForAllThreads();
    EXPECT_FALSE(fs::exists(Target()));
    EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tmp"));
    EXPECT_EQ(test::FilesHeldOpenBelow(m_prefix.Root()), std::vector<fs::path>{});
}

// A run whose thread waits on a file that no longer answers: Cancel ends the dialog all the
// same, a second run packs as usual, and the first, once its wait ends, leaves the second's
// archive as it was.
TEST_F(PackingTest, CancelEndsTheDialogWhileTheRunWaitsOnAFile) {
    FirstFileFaults faults(FirstFileFaults::Kind::Hangs);
    ArchiveFaults::Scope scope(faults);
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    hooks::QueueDialogAction(IDD_TARVOKZIP_WAIT, [&faults](CDialogEx& run) {
        EXPECT_TRUE(test::WaitFor([&faults] { return faults.Met(); }, 30000));
        test::Click(run.GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Cancelled!"}));
    EXPECT_FALSE(fs::exists(Target()));

    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    test::ArchiveCheck check = test::CheckArchive(
        Target(), {{"D/Daten/Config/Setup.ini", m_d / "Daten" / "Config" / "Setup.ini"}});
    ASSERT_TRUE(check.valid) << check.output;
    const auto written = fs::last_write_time(Target());

    faults.Release();
    m_dialog.reset();
    win::CWorkerPool::WaitForAllThreads();
    EXPECT_EQ(fs::last_write_time(Target()), written);
    EXPECT_TRUE(test::CheckArchive(Target(), {}).valid);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_d / "out"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tmp"));
}

// Without a thread for the run, the dialog says the archive was not written; the next Start,
// which gets one, packs.
TEST_F(PackingTest, ARunWithoutAThreadIsReportedAndTheNextStartPacks) {
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    {
        win::CWorkerPool::RefuseThreadsScope refuse(1);
        EXPECT_EQ(Start(),
                  (std::vector<std::wstring>{L"D:\\out\\TarvokZIP.zip could not be written!"}));
    }
    EXPECT_FALSE(fs::exists(Target()));
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    EXPECT_TRUE(test::CheckArchive(Target(), {}).valid);
}
