#include "pack/DeflateAhead.h"

#include "platform/win/FileApi.h"
#include "platform/win/System.h"
#include "platform/win/WorkerPool.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr std::size_t kNobody = std::numeric_limits<std::size_t>::max();
constexpr std::chrono::microseconds kWakeInterval{16667};

} // namespace

struct DeflateAhead::State {
    struct Entry {
        File file;
        ArchiveWriter::FileFaults faults;
        std::vector<std::uint64_t> looks;
        std::optional<ArchiveWriter::DeflatedFile> done;
        std::uint64_t held = 0; // counted in `held` below until the writer lets it go
        bool taken = false;     // the writer has its `done`
        bool letGo = false;
        // Its worker's, while it waits to be let in: only the worker whose file is next can go
        // on, and it alone is woken, so that many workers on many small files do not all wake
        // for each of them.
        std::condition_variable* turn = nullptr;
    };

    std::mutex mutex;
    std::condition_variable files;   // a file added, the end, a stop
    std::condition_variable writer;  // news of the file the writer waits for
    std::deque<Entry> entries;       // the files added and not yet let go, by index - first
    std::size_t first = 0;           // the index of entries.front()
    std::size_t next = 0;            // the next file to take up
    std::size_t admitted = 0;        // the files let in to read, in order
    std::size_t waitedFor = kNobody; // the file the writer waits for
    std::uint64_t held = 0;
    std::uint64_t peak = 0;
    std::uint64_t budget = 0;
    std::uint64_t perFile = 0;
    bool ended = false;
    bool stopped = false;
    ArchiveWriter::Rules rules;
    std::chrono::steady_clock::time_point lastWake;

    Entry& At(std::size_t index) { return entries[index - first]; }
    std::size_t Added() const { return first + entries.size(); }

    // Wakes the worker whose file is next to be let in, if it waits: a file was let in, or
    // memory was freed.
    void WakeNextTurn() {
        if (admitted >= first && admitted < Added()) {
            if (std::condition_variable* turn = At(admitted).turn) {
                turn->notify_one();
            }
        }
    }

    // Tells the writer of a look into the file it waits for, at most once a frame: it hears
    // every look when it wakes, and a file of many small pieces costs it no wake for each.
    void WakeWriterFor(std::size_t index) {
        auto now = std::chrono::steady_clock::now();
        if (waitedFor == index && now - lastWake >= kWakeInterval) {
            lastWake = now;
            writer.notify_one();
        }
    }
};

DeflateAhead::DeflateAhead(ArchiveWriter& archive, int workers, Memory memory)
    : m_archive(archive), m_pState(std::make_shared<State>()), m_pool(std::max(workers, 1)) {
    workers = std::max(workers, 1);
    m_pState->rules = archive.GetRules();
    m_pState->budget = std::min(memory.most, memory.perWorker * static_cast<unsigned>(workers));
    m_pState->perFile = memory.perFile;
    // Each worker reports per file (Work), so no failure of its own is left to report. A
    // worker that gets no thread is left out; with none, the writer reads every file itself.
    for (int i = 0; i < workers; ++i) {
        if (m_pool.Submit([state = m_pState] { Work(state); }, {})) {
            ++m_nWorkers;
        }
    }
}

DeflateAhead::~DeflateAhead() {
    std::lock_guard lock(m_pState->mutex);
    m_pState->stopped = true;
    m_pState->files.notify_all();
    for (const State::Entry& entry : m_pState->entries) {
        if (entry.turn != nullptr) {
            entry.turn->notify_one();
        }
    }
}

void DeflateAhead::Add(File file) {
    ArchiveWriter::FileFaults faults = m_archive.NextFileFaults();
    std::lock_guard lock(m_pState->mutex);
    m_pState->entries.push_back(
        {std::move(file), faults, {}, std::nullopt, 0, false, false, nullptr});
    m_pState->files.notify_one();
}

void DeflateAhead::EndOfFiles() {
    std::lock_guard lock(m_pState->mutex);
    m_pState->ended = true;
    m_pState->files.notify_all();
}

DeflateAhead::News DeflateAhead::Wait(std::size_t index, std::size_t seen,
                                      std::chrono::milliseconds timeout) {
    State& state = *m_pState;
    std::unique_lock lock(state.mutex);
    News news;
    if (index < state.first || index >= state.Added()) {
        return news;
    }
    State::Entry& entry = state.At(index);
    auto hasNews = [&] { return entry.looks.size() > seen || entry.done; };
    state.waitedFor = index;
    state.writer.wait_for(lock, timeout, hasNews);
    state.waitedFor = kNobody;
    if (entry.looks.size() > seen) {
        news.looks.assign(entry.looks.begin() + static_cast<std::ptrdiff_t>(seen),
                          entry.looks.end());
    }
    if (entry.done) {
        news.done = std::move(entry.done);
        entry.done.reset();
        entry.taken = true;
        entry.looks = {};
        entry.file = {}; // a run of many files keeps no name it is done with
    }
    return news;
}

void DeflateAhead::LetGo(std::size_t index) {
    State& state = *m_pState;
    std::lock_guard lock(state.mutex);
    if (index < state.first || index >= state.Added()) {
        return;
    }
    State::Entry& entry = state.At(index);
    if (!entry.taken) {
        return; // still its worker's: it goes with the state
    }
    state.held -= entry.held;
    entry.held = 0;
    entry.letGo = true;
    // A run of many files keeps nothing of those the writer is through with.
    while (!state.entries.empty() && state.entries.front().letGo) {
        state.entries.pop_front();
        ++state.first;
    }
    state.WakeNextTurn();
}

int DeflateAhead::Workers() const {
    return m_nWorkers;
}

void DeflateAhead::Work(std::shared_ptr<State> state) {
    using Outcome = ArchiveWriter::DeflatedFile::Outcome;
    // The files of one folder come one after another: each is opened through its folder.
    std::optional<win::FolderHandleScope> folders;
    try {
        folders.emplace();
    } catch (...) {
        return; // no file taken up: nothing waits for this worker
    }
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(state->mutex);
            state->files.wait(lock, [&] {
                return state->stopped || state->next < state->Added() || state->ended;
            });
            if (state->stopped || state->next == state->Added()) {
                return;
            }
            index = state->next++;
        }
        // Let in by the memory it takes, in order: one file is always let in when nothing is
        // held, so that the file the writer waits for is never kept back. A file that takes
        // none (it cannot be read, the writer reads it, or its worker failed) takes its turn too.
        // Nothing here allocates, so that a worker that failed can still take its turn.
        bool admitted = false;
        auto admit = [&state, index, &admitted](std::uint64_t memory) {
            std::unique_lock lock(state->mutex);
            std::condition_variable turn;
            state->At(index).turn = &turn;
            turn.wait(lock, [&] {
                return state->stopped ||
                       (state->admitted == index &&
                        (state->held == 0 || state->held + memory <= state->budget));
            });
            state->At(index).turn = nullptr;
            if (state->stopped) {
                return false;
            }
            admitted = true;
            ++state->admitted;
            state->At(index).held = memory;
            state->held += memory;
            state->peak = std::max(state->peak, state->held);
            state->WakeNextTurn();
            return true;
        };
        ArchiveWriter::DeflatedFile done;
        try {
            File file;
            ArchiveWriter::FileFaults faults;
            {
                std::lock_guard lock(state->mutex);
                file = state->At(index).file;
                faults = state->At(index).faults;
            }
            if (file.deflate) {
                done = ArchiveWriter::DeflateFile(file.entryName, file.filePath, state->rules,
                                                  faults, state->perFile, admit,
                                                  [&state, index](std::uint64_t bytesRead) {
                                                      std::lock_guard lock(state->mutex);
                                                      state->At(index).looks.push_back(bytesRead);
                                                      state->WakeWriterFor(index);
                                                      return !state->stopped;
                                                  });
            } else if (std::optional<ArchiveWriter::FileId> id =
                           ArchiveWriter::IdentifyFile(file.filePath)) {
                done.outcome = Outcome::ForAddFile;
                done.id = *id;
            }
        } catch (...) {
            // The worker could not deflate or identify it (its memory refused, say): the
            // writer does it itself, and the file still takes its turn.
            done = ArchiveWriter::DeflatedFile();
            done.outcome = Outcome::ForAddFile;
            done.identified = false;
        }

        if (!admitted && !admit(0)) {
            return;
        }
        std::lock_guard lock(state->mutex);
        State::Entry& entry = state->At(index);
        // What it holds now, the file's size having been a guess.
        std::uint64_t held = done.outcome == Outcome::InMemory ? done.memory : 0;
        state->held = state->held - entry.held + held;
        state->peak = std::max(state->peak, state->held);
        entry.held = held;
        entry.done = std::move(done);
        if (state->waitedFor == index) {
            state->writer.notify_one();
        }
        state->WakeNextTurn();
    }
}

std::uint64_t DeflateAhead::PeakMemory() const {
    std::lock_guard lock(m_pState->mutex);
    return m_pState->peak;
}

std::uint64_t DeflateAhead::HeldMemory() const {
    std::lock_guard lock(m_pState->mutex);
    return m_pState->held;
}

int DeflateAhead::UsableProcessors() {
    win::DWORD_PTR process = 0;
    win::DWORD_PTR system = 0;
    if (win::GetProcessAffinityMask(win::GetCurrentProcess(), &process, &system) && process != 0) {
        // A mask holds 64 processors; a process that may use all of them may use more (another
        // processor group on Windows, a larger machine on Linux).
        if (~process == 0) {
            if (win::DWORD all = win::GetActiveProcessorCount(win::ALL_PROCESSOR_GROUPS);
                all > 64) {
                return static_cast<int>(all);
            }
        }
        return std::popcount(process);
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
