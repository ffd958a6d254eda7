#include "platform/win/WorkerPool.h"

#include <condition_variable>
#include <cstdint>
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
    std::condition_variable changed;
    int threads = 0;
    int holds = 0;
    int refusals = 0; // threads that tests make the system refuse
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

// Counts a thread about to start, unless a test makes the system refuse it.
bool CountNewThread() {
    Census& census = TheCensus();
    std::lock_guard lock(census.mutex);
    if (census.refusals > 0) {
        --census.refusals;
        return false;
    }
    ++census.threads;
    return true;
}

void UncountThread() {
    Census& census = TheCensus();
    std::lock_guard lock(census.mutex);
    --census.threads;
    census.changed.notify_all();
}

} // namespace

struct CWorkerPool::Task {
    std::uint64_t number = 0;
    std::function<void()> run;
    std::function<void()> failed;
};

struct CWorkerPool::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    int maxThreads = 1;
    int threads = 0;
    int idle = 0; // threads waiting for a task
    std::uint64_t submitted = 0;
    bool stopped = false;
};

void CWorkerPool::RunThread(std::shared_ptr<State> state) {
    for (;;) {
        Task task;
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
        bool dropped = false;
        {
            std::lock_guard lock(state->mutex);
            dropped = state->stopped;
        }
        if (!dropped) {
            try {
                task.run();
            } catch (...) {
                // The task could not report: its failure handler does, so that nothing waits
                // for it for ever.
                if (task.failed) {
                    try {
                        task.failed();
                    } catch (...) {
                        // A report that fails itself has nobody left to tell.
                    }
                }
            }
        }
    }
    state.reset();
    UncountThread();
}

CWorkerPool::CWorkerPool(int maxThreads) : m_pState(std::make_shared<State>()) {
    m_pState->maxThreads = maxThreads < 1 ? 1 : maxThreads;
}

CWorkerPool::~CWorkerPool() {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(m_pState->mutex);
        m_pState->stopped = true;
        dropped.swap(m_pState->tasks);
    }
    m_pState->wake.notify_all();
}

bool CWorkerPool::StartThread() {
    if (!CountNewThread()) {
        return false;
    }
    try {
        // The thread holds the only other reference to the state, given up as it ends.
        std::thread(&CWorkerPool::RunThread, m_pState).detach();
        return true;
    } catch (...) {
        // std::system_error: the system has no thread to give (EAGAIN).
        UncountThread();
        return false;
    }
}

bool CWorkerPool::Submit(std::function<void()> task, std::function<void()> failed) {
    State& state = *m_pState;
    bool spawn = false;
    std::uint64_t number = 0;
    {
        std::lock_guard lock(state.mutex);
        number = ++state.submitted;
        state.tasks.push_back({number, std::move(task), std::move(failed)});
        // Every task that waits beyond the idle threads gets a thread of its own, up to the
        // pool's size: a burst of tasks starts as many threads as it can use at once.
        if (state.tasks.size() > static_cast<std::size_t>(state.idle) &&
            state.threads < state.maxThreads) {
            ++state.threads;
            spawn = true;
        }
    }
    if (spawn && !StartThread()) {
        std::deque<Task> stranded;
        {
            std::lock_guard lock(state.mutex);
            --state.threads;
            if (state.threads == 0) {
                // No thread will ever take them: this caller does its work another way, and
                // the tasks of others that were refused a thread meanwhile report as failed.
                stranded.swap(state.tasks);
            }
        }
        for (Task& task : stranded) {
            if (task.number != number && task.failed) {
                try {
                    task.failed();
                } catch (...) {
                    // A report that fails itself has nobody left to tell.
                }
            }
        }
        if (!stranded.empty()) {
            return false;
        }
    }
    state.wake.notify_one();
    return true;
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

CWorkerPool::RefuseThreadsScope::RefuseThreadsScope(int count) {
    Census& census = TheCensus();
    std::lock_guard lock(census.mutex);
    m_nPrevious = std::exchange(census.refusals, count);
}

CWorkerPool::RefuseThreadsScope::~RefuseThreadsScope() {
    Census& census = TheCensus();
    std::lock_guard lock(census.mutex);
    census.refusals = m_nPrevious;
}

} // namespace win
