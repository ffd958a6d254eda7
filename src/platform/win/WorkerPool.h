#pragma once

// Threads of the program's own for work that waits on a disk or a share, so that the thread
// of the windows only draws, takes input and shows results.

#include <functional>
#include <memory>

namespace win {

// Up to `maxThreads` threads run the tasks handed in, in the order they came. A task works on
// copies of what it needs and reports back by posting a message to a window; it never touches
// an object of the thread that handed it in.
//
// Nothing waits for a task: the destructor drops the tasks not yet started and returns at once,
// and a running task ends on its own (one blocked on a share that no longer answers ends with
// the process). The threads keep the pool's state alive, never the pool.
class CWorkerPool {
public:
    explicit CWorkerPool(int maxThreads);
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // Queues `task`; a thread is started for it whenever tasks wait and fewer than
    // `maxThreads` run. Should the task throw, `failed` reports in its place (on the same
    // thread), so that whoever waits for its report hears of it. False when no thread could be
    // started and the pool has none: the task was not taken, and the caller does the work
    // another way (a later Submit tries to start a thread again). Tasks dropped with the pool
    // report nothing: their owner is gone.
    bool Submit(std::function<void()> task, std::function<void()> failed);

    // For tests: returns once every thread of every pool has ended, so that no task outlives
    // the test that started it.
    static void WaitForAllThreads();

    // For tests: while one exists, no task starts (tasks queue up), so that a test can line up
    // work that would otherwise race it.
    class HoldScope {
    public:
        HoldScope();
        ~HoldScope();
        HoldScope(const HoldScope&) = delete;
        HoldScope& operator=(const HoldScope&) = delete;
    };

    // For tests: while one exists, the next `count` threads that a pool would start cannot be
    // had, as when the system refuses a new thread.
    class RefuseThreadsScope {
    public:
        explicit RefuseThreadsScope(int count);
        ~RefuseThreadsScope();
        RefuseThreadsScope(const RefuseThreadsScope&) = delete;
        RefuseThreadsScope& operator=(const RefuseThreadsScope&) = delete;

    private:
        int m_nPrevious; // the refusals of an outer scope, back when this one ends
    };

private:
    struct State;
    struct Task;
    // One thread of a pool: takes the next task until the pool is gone.
    static void RunThread(std::shared_ptr<State> state);
    // Starts one more thread; false when the system (or a test) refuses it.
    bool StartThread();

    std::shared_ptr<State> m_pState;
};

} // namespace win
