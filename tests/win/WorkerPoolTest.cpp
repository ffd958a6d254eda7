#include "platform/win/WorkerPool.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

using win::CWorkerPool;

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
            pool.Submit([&, i] { record(i); });
        }
        pool.Submit([&] { last.set_value(); });
        last.get_future().wait();
    }
    {
        CWorkerPool::HoldScope hold;
        CWorkerPool pool(2);
        for (int i = 10; i < 13; ++i) {
            pool.Submit([&, i] { record(i); });
        }
    } // the pool goes while its tasks are held back: none of them runs
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        CWorkerPool pool(1);
        std::promise<void> started;
        pool.Submit([released, &started, &record] {
            started.set_value();
            released.wait();
            record(20);
        });
        pool.Submit([&] { record(21); });
        started.get_future().wait();
    } // returns while the first task is stuck; the second is dropped
    release.set_value();
    CWorkerPool::WaitForAllThreads();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 20}));
}
