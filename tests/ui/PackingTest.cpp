/*
 * Drives the main dialog from Start to the closing message and compares the messages, the
 * archive's entries and the report's text with what the user should get. A case usually edits the
 * job in Open's callback, calls Start with the answers to the message boxes, and hands the
 * finished file to CheckArchive. Whatever has to happen on the progress dialog is queued before
 * Start, since Start returns when the run has ended. Failures and delays come from scopes around
 * the run: injected file faults, held pool work and refused threads. Cases that loop reset
 * m_dialog so that each round opens its own.
 */
#include "ArchiveCheck.h"
#include "DialogInput.h"
#include "Fixtures.h"
#include "HostScene.h"
#include "InjectedFaults.h"
#include "PackingFixture.h"
#include "Resource.h"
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
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>

using namespace afx;
namespace fs = std::filesystem;
using test::IsReportDate;
using test::kConfig;
using test::kFirstCustom;
using test::kLog;
using test::PackingTest;
TEST_F(PackingTest, StartPacksEverySelectedFileOnceWithTheReportLast) {
    Open();
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    EXPECT_EQ(m_dialog->GetDlgItem(IDCANCEL)->GetWindowTextW(), L"Close");
    test::ArchiveCheck check = test::CheckArchive(
        Target(),
        {{"D/Daten/Config/Setup.ini", D() / "Daten" / "Config" / "Setup.ini"},
         {"D/Daten/Config/sub/b.cfg", D() / "Daten" / "Config" / "sub" / "b.cfg"},
         {"C/Program Files/Tarvok/Tarvok.ini", C() / "Program Files" / "Tarvok" / "Tarvok.ini"}});
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_TRUE(check.unzipValid) << check.output;
    // The whole list is compared, so order counts as well: a folder's entry comes before its
    // contents, the sources follow one another, and the report closes the archive. C/ and D/ stand
    // for the drives.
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
    // The report has each source's heading twice, first in a summary and then above its files. The
    // tab lines right after the heading pin this match to the second place.
    EXPECT_NE(report.find("\nConfig: D:\\Daten\\Config\\*.*  (Number of files:: 2)\n"
                          "\tD:\\Daten\\Config\\Setup.ini\n\tD:\\Daten\\Config\\sub\\b.cfg\n\n"),
              std::string::npos);
    // A selected source without files keeps its heading, with a count of 0 and no file lines.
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
        // While this scope lives the pool's work is held, so the new count cannot finish and Start
        // is certain to meet it pending.
        win::CWorkerPool::HoldScope hold;
        Item(mask)->SetWindowTextW(L"Setup.ini");
        // The edit takes effect when the field is left, so the focus goes into the mask and on to
        // the target field. The ASSERT below confirms that this has begun a new count.
        test::Focus(Item(mask));
        test::Focus(Item(IDC_TARGET_FILE));
        test::Pump();
        ASSERT_TRUE(m_dialog->IsCountPending(kConfig));
        // The button is clicked directly because no message can appear while the count is held.
        // The answer is queued now for the message that comes after the scope has ended.
        hooks::QueueMessageBoxAnswer(IDOK);
        test::Click(Item(IDC_START));
        test::Pump();
        EXPECT_TRUE(hooks::ShownMessages().empty());
        EXPECT_FALSE(fs::exists(Target()));
        EXPECT_TRUE(test::ShowsWaitCursor());
    }
    // The end of the scope has let the count go; the run starts by itself after it, without a
    // second click.
    ASSERT_TRUE(test::WaitFor([] { return !hooks::ShownMessages().empty(); }, 60000));
    EXPECT_EQ(hooks::ShownMessages()[0].text, L"Finished!");
    EXPECT_FALSE(test::ShowsWaitCursor());
    test::ArchiveCheck check = test::CheckArchive(Target());
    ASSERT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.entries,
              (std::vector<std::string>{"D/", "D/Daten/", "D/Daten/Config/",
                                        "D/Daten/Config/Setup.ini", "TarvokZIP.txt"}));
    const std::string config = "\nConfig: D:\\Daten\\Config\\Setup.ini  (Number of files:: 1)\n";
    // The first match is the summary, the second, searched from one character further on, the
    // heading above the files. Both must show the edited mask and the count of 1, not the 2 of the
    // mask before.
    const std::size_t summary = check.report.find(config);
    ASSERT_NE(summary, std::string::npos) << check.report;
    EXPECT_NE(check.report.find(config, summary + 1), std::string::npos) << check.report;
}

TEST_F(PackingTest, TheExampleReportOfAClassicRunInGerman) {
    // Set before Open, so that the dialog and the report come up in German.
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
    // Three lines of date, PC and user come before the nine compared below. A classic report has
    // no %APPDATA% line, which the report of the first case does have.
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
    // A refusal ends the command after the question, so its second answer is not needed. Agreement
    // leads on to the run and its closing message.
    for (const Case& c :
         std::vector<Case>{{IDCANCEL, {question}, false}, {IDOK, {question, L"Finished!"}, true}}) {
        hooks::ClearMessageBoxes();
        test::TestPrefix::WriteFile(Target(), "old archive");
        Open([this](ZipJob&) { SelectOnly({kConfig}); });
        EXPECT_EQ(Start({c.answer, IDOK}), c.messages);
        // "old archive" has 11 bytes, and even an empty zip needs 22 for its end record, so a size
        // of 11 can only be the old file.
        EXPECT_EQ(fs::file_size(Target()) != 11, c.replaced);
        m_dialog.reset();
    }
}

TEST_F(PackingTest, AFolderOfTheTargetsNameIsNeverReplaced) {
    // Writing a file below Target() makes a folder of the archive's name. The user's OK to the
    // overwriting must not remove it with its contents.
    test::TestPrefix::WriteFile(Target() / "inside.txt", "kept");
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    EXPECT_EQ(Start({IDOK, IDOK}),
              (std::vector<std::wstring>{
                  L"D:\\out\\TarvokZIP.zip already exists! Do you want to overwrite it?",
                  L"D:\\out\\TarvokZIP.zip could not be overwritten!"}));
    EXPECT_TRUE(fs::exists(Target() / "inside.txt"));
}

TEST_F(PackingTest, AnOldArchiveInsideASourceIsNotPackedIntoTheNewOne) {
    m_strTarget = L"D:\\Daten\\Config\\TarvokZIP.zip";
    test::TestPrefix::WriteFile(D() / "Daten" / "Config" / "TarvokZIP.zip", "old archive");
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    EXPECT_EQ(Start({IDOK, IDOK}),
              (std::vector<std::wstring>{L"D:\\Daten\\Config\\TarvokZIP.zip already exists! Do "
                                         L"you want to overwrite it?",
                                         L"Finished!"}));
    test::ArchiveCheck check = test::CheckArchive(D() / "Daten" / "Config" / "TarvokZIP.zip");
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(
        std::count(check.entries.begin(), check.entries.end(), "D/Daten/Config/TarvokZIP.zip"), 0);
    // The old archive lies where the walk finds it, so the report accounts for it with an Error
    // line although nothing of it is stored.
    EXPECT_NE(check.report.find("Error:\tD:\\Daten\\Config\\TarvokZIP.zip\n"), std::string::npos)
        << check.report;
}

TEST_F(PackingTest, WithNothingSelectedTheArchiveHoldsTheReportOnly) {
    Open();
    // The rows are selected when the dialog opens, so one click on the box clears them all.
    test::Click(m_dialog->GetDlgItem(IDC_SELECT_ALL));
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    test::ArchiveCheck check = test::CheckArchive(Target());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(check.entries, std::vector<std::string>{"TarvokZIP.txt"});
    std::vector<std::string> lines = Lines(check.report);
    // Date, PC, user, an empty line, the three folders and two empty lines make nine: the summary
    // and the file lists are both empty.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "");
}

TEST_F(PackingTest, TwoSourcesOverOneFileStoreItOnce) {
    Open([this](ZipJob& job) {
        SelectOnly({kConfig, kFirstCustom});
        // The same folder as Config in other letters. By Windows rules the two sources overlap in
        // Setup.ini, which the *.ini mask picks up again.
        job.m_sources[kFirstCustom].m_strPath = L"d:\\DATEN\\config";
        job.m_sources[kFirstCustom].m_strMask = L"*.ini";
    });
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    test::ArchiveCheck check = test::CheckArchive(Target());
    EXPECT_TRUE(check.valid) << check.output;
    EXPECT_EQ(std::count(check.entries.begin(), check.entries.end(), "D/Daten/Config/Setup.ini"),
              1);
    // The second source still lists the file it shares, though the archive holds it once. The
    // heading keeps the path as typed, while the file's line has the drive letter in upper case.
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
        // A cancelled run leaves neither an archive nor a temporary file, and the button keeps its
        // Cancel caption because nothing was finished.
        EXPECT_FALSE(fs::exists(Target()));
        EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tmp"));
        EXPECT_EQ(m_dialog->GetDlgItem(IDCANCEL)->GetWindowTextW(), L"Cancel");
        m_dialog.reset();
    }
}

TEST_F(PackingTest, EnterInTheTargetFieldPacksToWhatItHolds) {
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    CWnd* target = m_dialog->GetDlgItem(IDC_TARGET_FILE);
    test::Focus(target);
    // Control+A selects the old text, so that the typing replaces it and is not added to it.
    test::KeyPress(target, 'A', test::kControl);
    test::Type(target, L"D:\\out\\typed.zip");
    hooks::QueueMessageBoxAnswer(IDOK);
    test::KeyPress(target, VK_RETURN);
    EXPECT_TRUE(fs::exists(D() / "out" / "typed.zip"));
    EXPECT_EQ(m_job->m_strTargetFile, L"D:\\out\\typed.zip");
}

TEST_F(PackingTest, WithNothingCountedTheBarStaysAtZero) {
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    // The sizes are cleared after Open, when the rows have been set up. The run then has a total
    // of 0 to divide by, with real files still to pack.
    for (ZipSource& source : m_job->m_sources) {
        source.m_dSizeKB = 0; // files that came after the count
    }
    int highest = 0;
    bool watched = false;
    hooks::QueueDialogAction(IDD_TARVOKZIP_WAIT, [&highest, &watched](CDialogEx& run) {
        CWnd* bar = run.GetDlgItem(IDC_WAIT_PROGRESS);
        test::EveryTurn(&run,
                        [&highest, bar] { highest = std::max(highest, test::ProgressPos(bar)); });
        // Without this flag the test would also pass if the action had not run, because highest
        // starts at 0.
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
    // One step being 400 MB of 4 TB, the bar has 10000 steps. 333 of 1000 KB then gives 3330,
    // which is 3333 - 3, and 0.05 of 1000 KB gives half a step, cut to 0.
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

TEST_F(PackingTest, TheRunsOwnReportIsNeverPackedAsASourceFile) {
    struct Case {
        const char* name;
        fs::path tmp;
        bool reportInSource;
    };
    for (const Case& c : std::vector<Case>{
             {"inside a selected source", D() / "Daten" / "Config", true},
             {"a folder no Windows path names", m_prefix.Root() / "odd\\tmp", false},
         }) {
        SCOPED_TRACE(c.name);
        hooks::ClearMessageBoxes();
        // The archive of the round before would bring up the overwrite question, and Start expects
        // the closing message alone.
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
        // A directory iterator promises no order, so both lists are sorted before they are
        // compared.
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
        // exchange returns the old value and sets the flag in one step, so exactly one call meets
        // the fault, even with two runs on different threads. Later calls return nullopt, which
        // leaves the reading as it is.
        if (m_bMet.exchange(true)) {
            return std::nullopt;
        }
        if (m_kind == Kind::Throws) {
            throw std::runtime_error("the run's own code failed");
        }
        m_released.wait();
        return std::nullopt;
    }
    // To be called at most once: a second set_value on the same promise throws.
    void Release() { m_release.set_value(); }
    bool Met() const { return m_bMet; }

private:
    Kind m_kind;
    std::atomic<bool> m_bMet = false;
    std::promise<void> m_release;
    // Must stay below m_release, since members are initialized in the order of their declaration
    // and this one takes its future from it.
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
    // The dialog can be gone before the run's thread is, so the files and open handles are looked
    // at only after every pool thread has ended.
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
        // Cancel has to wait until the run has reached the file. Clicked earlier, it would be an
        // ordinary cancel and would not show that a stuck thread cannot hold the dialog.
        EXPECT_TRUE(test::WaitFor([&faults] { return faults.Met(); }, 30000));
        test::Click(run.GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Cancelled!"}));
    EXPECT_FALSE(fs::exists(Target()));

    // The first run's thread is still waiting here. The fault has been met already, so the second
    // run reads the same file without stopping.
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    test::ArchiveCheck check = test::CheckArchive(
        Target(), {{"D/Daten/Config/Setup.ini", D() / "Daten" / "Config" / "Setup.ini"}});
    ASSERT_TRUE(check.valid) << check.output;
    const auto written = fs::last_write_time(Target());

    // The release has to come before WaitForAllThreads, which would otherwise wait for a thread
    // that cannot go on. The unchanged write time then shows that the late run did not replace the
    // second archive.
    faults.Release();
    m_dialog.reset();
    win::CWorkerPool::WaitForAllThreads();
    EXPECT_EQ(fs::last_write_time(Target()), written);
    EXPECT_TRUE(test::CheckArchive(Target(), {}).valid);
    EXPECT_EQ(std::distance(fs::directory_iterator(D() / "out"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_empty(m_prefix.Root() / "tmp"));
}

// Without a thread for the run, the dialog says the archive was not written; the next Start,
// which gets one, packs.
TEST_F(PackingTest, ARunWithoutAThreadIsReportedAndTheNextStartPacks) {
    Open([this](ZipJob&) { SelectOnly({kConfig}); });
    {
        // The scope begins after Open and ends with the first Start, so the dialog comes up as
        // usual and the second Start, on the same dialog, gets its thread.
        win::CWorkerPool::RefuseThreadsScope refuse(1);
        EXPECT_EQ(Start(),
                  (std::vector<std::wstring>{L"D:\\out\\TarvokZIP.zip could not be written!"}));
    }
    EXPECT_FALSE(fs::exists(Target()));
    EXPECT_EQ(Start(), (std::vector<std::wstring>{L"Finished!"}));
    EXPECT_TRUE(test::CheckArchive(Target(), {}).valid);
}
