/*
 * Runs queued tasks on detached threads that are started only when needed. Submit appends to the
 * queue in State, and RunThread takes from its front until the pool's destructor sets `stopped`.
 * Each thread shares ownership of State, so it can outlive the pool, and a process-wide Census
 * counts the threads of all pools. The mutexes of State and Census are never held together, so no
 * lock order has to be kept.
 */
#include "platform/win/WorkerPool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace win {

namespace {

// The threads of every pool, and the tests' hold. Never destroyed: a thread that is still in a
// task when the program ends must find it as it leaves.
struct Census {
    std::mutex mutex;
    // Signals both the end of a thread and the end of a hold, hence notify_all: the waiters look
    // for different things.
    std::condition_variable changed;
    int threads = 0;
    int holds = 0;
};

Census& TheCensus() {
    static auto* census = new Census;
    return *census;
}

void WaitWhileHeld() {
    Census& census = TheCensus();
    std::unique_lock lock(census.mutex);
    census.changed.wait(lock, [&] { return census.holds == 0; });
}

} // namespace

// The mutex guards the fields that change once threads run. `threads` includes one about to start,
// and `idle` counts those at the wait in RunThread.
struct CWorkerPool::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    int maxThreads = 1;
    int threads = 0;
    int idle = 0;
    bool stopped = false;
};

void CWorkerPool::RunThread(std::shared_ptr<State> state) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(state->mutex);
            ++state->idle;
            state->wake.wait(lock, [&] { return state->stopped || !state->tasks.empty(); });
            --state->idle;
            if (state->stopped) {
                --state->threads;
                break;
            }
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        WaitWhileHeld();
        // The pool may have gone while this thread was held, so a task already taken is checked
        // once more before it starts.
        bool dropped = false;
        {
            std::lock_guard lock(state->mutex);
            dropped = state->stopped;
        }
        if (!dropped) {
            try {
                task();
            } catch (...) {
                // A task reports through its own message; one that failed reports nothing.
            }
        }
    }
    // State is let go before the thread is counted out, so that a finished wait for all threads
    // means none still holds a pool's state.
    state.reset();
    Census& census = TheCensus();
    std::lock_guard lock(census.mutex);
    --census.threads;
    census.changed.notify_all();
}

CWorkerPool::CWorkerPool(int maxThreads) : m_pState(std::make_shared<State>()) {
    m_pState->maxThreads = maxThreads < 1 ? 1 : maxThreads;
}

CWorkerPool::~CWorkerPool() {
    // Takes the tasks out of the queue so that they, and what they captured, are destroyed after
    // the lock is released.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_pState->mutex);
        m_pState->stopped = true;
        dropped.swap(m_pState->tasks);
    }
    m_pState->wake.notify_all();
}

void CWorkerPool::Submit(std::function<void()> task) {
    State& state = *m_pState;
    bool spawn = false;
    {
        std::lock_guard lock(state.mutex);
        state.tasks.push_back(std::move(task));
        // Counted under the same lock as the test, so that two calls at once cannot both take the
        // last place.
        if (state.idle == 0 && state.threads < state.maxThreads) {
            ++state.threads;
            spawn = true;
        }
    }
    if (spawn) {
        Census& census = TheCensus();
        {
            std::lock_guard lock(census.mutex);
            // Counted before the thread exists; otherwise WaitForAllThreads could see zero while
            // one is starting.
            ++census.threads;
        }
        try {
            std::thread(&CWorkerPool::RunThread, m_pState).detach();
        } catch (...) {
            // No thread to be had: the tasks wait for one of the pool's others, or the next.
            {
                std::lock_guard lock(census.mutex);
                --census.threads;
            }
            std::lock_guard lock(state.mutex);
            --state.threads;
        }
    }
    state.wake.notify_one();
}

void CWorkerPool::WaitForAllThreads() {
    Census& census = TheCensus();
    std::unique_lock lock(census.mutex);
    // Idle threads end only with their pool, so this blocks for as long as a pool with threads
    // exists.
    census.changed.wait(lock, [&] { return census.threads == 0; });
}

CWorkerPool::HoldScope::HoldScope() {
    Census& census = TheCensus();
    std::lock_guard lock(census.mutex);
    ++census.holds;
}

CWorkerPool::HoldScope::~HoldScope() {
    Census& census = TheCensus();
    std::lock_guard lock(census.mutex);
    --census.holds;
    census.changed.notify_all();
}

} // namespace win
