// The main dialog's cases that only Linux can run: they watch a folder through inotify to see
// what the counts ask of the disk.

#include "DialogInput.h"
#include "MainDialogFixture.h"
#include "Resource.h"
#include "TestPrefix.h"
#include "platform/win/WorkerPool.h"
#include "ui/TarvokZIPDlg.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kFirstCustom = test::kFirstCustomRow;

// The openings of one folder (each listing opens it once) since the watch began.
class FolderOpenings {
public:
    explicit FolderOpenings(const fs::path& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        m_watch = inotify_add_watch(m_fd, folder.c_str(), IN_OPEN | IN_ONLYDIR);
    }
    ~FolderOpenings() { close(m_fd); }
    FolderOpenings(const FolderOpenings&) = delete;
    FolderOpenings& operator=(const FolderOpenings&) = delete;

    bool Watching() const { return m_watch >= 0; }
    // The openings of the folder itself that have come in so far.
    int Count() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                m_nCount += (event->mask & IN_OPEN) != 0 && event->len == 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_nCount;
    }

private:
    int m_fd;
    int m_watch = -1;
    int m_nCount = 0;
};

class MainDialogLinuxTest : public test::MainDialogFixture {
protected:
    void SetUp() override {
        MainDialogFixture::SetUp();
        m_prefix.InstallSuite({"Tarvok.ini"}, {"Config/a.ini"});
        test::TestPrefix::MakeTree(D() / "Extra", {"a.txt", "b.txt", "c.log"});
    }
};

} // namespace

// Counts overtaken before they began ask the disk nothing, and a row has one count at most
// waiting for a worker: after many edits of a row's mask while every worker is held, the row's
// folder is listed as often as by one count.
TEST_F(MainDialogLinuxTest, OvertakenCountsListNothing) {
    Open();
    Source(kFirstCustom).m_strPath = L"D:\\Extra\\";
    const afx::UINT mask = IDC_ROW_MASK + kFirstCustom;
    FolderOpenings openings(D() / "Extra");
    ASSERT_TRUE(openings.Watching());
    auto edit = [this, mask](const wchar_t* text) {
        Item(mask)->SetWindowTextW(text);
        test::Focus(Item(mask));
        test::Focus(Item(IDC_ROW_MAX_COUNT + kFirstCustom)); // counts on leaving
        test::Pump();
    };
    edit(L"*.txt");
    WaitForCounts();
    const int oneCount = openings.Count();
    ASSERT_GT(oneCount, 0);
    {
        win::CWorkerPool::HoldScope hold;
        for (int i = 0; i < 20; ++i) {
            edit(i % 2 == 0 ? L"*.log" : L"*.*");
        }
    }
    WaitForCounts();
    EXPECT_EQ(openings.Count(), 2 * oneCount);
    EXPECT_EQ(Source(kFirstCustom).m_nFileCount, 3u); // the newest mask, "*.*"
}
