#include "platform/win/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

using win::CWorkerPool;

namespace {

// Generous: only a pool that never runs a task waits this long.
constexpr auto kDeadline = std::chrono::seconds(30);

} // namespace

// Tasks run in the order they came; a pool that goes drops what has not started and waits for
// nothing, not even a task that is stuck.
TEST(WorkerPoolTest, RunsInOrderAndWaitsForNothingWhenGone) {
    std::mutex mutex;
    std::vector<int> ran;
    auto record = [&](int i) {
        std::lock_guard lock(mutex);
        ran.push_back(i);
    };
    {
        CWorkerPool pool(1);
        std::promise<void> last;
        for (int i = 0; i < 3; ++i) {
            pool.Submit([&, i] { record(i); }, {});
        }
        pool.Submit([&] { last.set_value(); }, {});
        last.get_future().wait();
    }
    {
        CWorkerPool::HoldScope hold;
        CWorkerPool pool(2);
        for (int i = 10; i < 13; ++i) {
            pool.Submit([&, i] { record(i); }, {});
        }
    } // the pool goes while its tasks are held back: none of them runs
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        CWorkerPool pool(1);
        std::promise<void> started;
        pool.Submit(
            [released, &started, &record] {
                started.set_value();
                released.wait();
                record(20);
            },
            {});
        pool.Submit([&] { record(21); }, {});
        started.get_future().wait();
    } // returns while the first task is stuck; the second is dropped
    release.set_value();
    CWorkerPool::WaitForAllThreads();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 20}));
}

// A task that throws reports through its failure handler, and its thread goes on to the next.
TEST(WorkerPoolTest, ATaskThatThrowsReportsThroughItsFailureHandler) {
    std::promise<const char*> failed;
    std::promise<void> next;
    {
        CWorkerPool pool(1);
        pool.Submit([] { throw std::runtime_error("refused"); },
                    [&failed] { failed.set_value("reported"); });
        pool.Submit([] { throw std::bad_alloc(); }, {}); // none to report: the thread goes on
        pool.Submit([&next] { next.set_value(); }, {});
        std::future<const char*> report = failed.get_future();
        ASSERT_EQ(report.wait_for(kDeadline), std::future_status::ready);
        EXPECT_STREQ(report.get(), "reported");
        EXPECT_EQ(next.get_future().wait_for(kDeadline), std::future_status::ready);
    }
    CWorkerPool::WaitForAllThreads();
}

// A thread that the system refuses leaves no task queued for ever: a pool without threads
// gives the task back, one with a thread runs it there, and the next Submit tries again.
TEST(WorkerPoolTest, ARefusedThreadLeavesNoTaskWaitingForEver) {
    {
        CWorkerPool pool(2);
        std::atomic<bool> ran = false;
        {
            CWorkerPool::RefuseThreadsScope refuse(1);
            EXPECT_FALSE(pool.Submit([&ran] { ran = true; }, {}));
        }
        std::promise<void> second;
        EXPECT_TRUE(pool.Submit([&second] { second.set_value(); }, {}));
        EXPECT_EQ(second.get_future().wait_for(kDeadline), std::future_status::ready);
        EXPECT_FALSE(ran);
    }
    {
        CWorkerPool pool(2);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<void> firstStarted;
        ASSERT_TRUE(pool.Submit(
            [released, &firstStarted] {
                firstStarted.set_value();
                released.wait();
            },
            {}));
        firstStarted.get_future().wait();
        std::promise<void> queued;
        {
            CWorkerPool::RefuseThreadsScope refuse(1);
            EXPECT_TRUE(pool.Submit([&queued] { queued.set_value(); }, {}));
        }
        release.set_value(); // the one thread takes the queued task next
        EXPECT_EQ(queued.get_future().wait_for(kDeadline), std::future_status::ready);
    }
    CWorkerPool::WaitForAllThreads();
}

// A burst of tasks handed to a pool with one idle thread runs on every thread of the pool at
// once: each task waits until all of them run.
TEST(WorkerPoolTest, ABurstStartsAThreadForEveryTaskThatWaits) {
    constexpr int kThreads = 8;
    {
        CWorkerPool pool(kThreads);
        std::promise<void> warm;
        pool.Submit([&warm] { warm.set_value(); }, {});
        warm.get_future().wait(); // one thread, idle

        std::mutex mutex;
        std::condition_variable changed;
        int running = 0;
        int peak = 0;
        int done = 0;
        constexpr int kTasks = 3 * kThreads;
        for (int i = 0; i < kTasks; ++i) {
            pool.Submit(
                [&] {
                    std::unique_lock lock(mutex);
                    peak = std::max(peak, ++running);
                    changed.notify_all();
                    changed.wait_for(lock, kDeadline, [&] { return peak == kThreads; });
                    --running;
                    ++done;
                    changed.notify_all();
                },
                {});
        }
        std::unique_lock lock(mutex);
        changed.wait_for(lock, kDeadline, [&] { return done == kTasks; });
        EXPECT_EQ(peak, kThreads);
    }
    CWorkerPool::WaitForAllThreads();
}
