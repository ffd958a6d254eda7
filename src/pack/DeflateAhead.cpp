#include "pack/DeflateAhead.h"

#include "platform/win/FileApi.h"
#include "platform/win/System.h"
#include "platform/win/Text.h"
#include "platform/win/WorkerPool.h"

#include <algorithm>
#include <atomic>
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
// More than a file that a worker may hold takes once deflated, with its headers and names.
std::uint64_t RoomForOneFile(std::uint64_t perFile) {
    return DeflateBound(perFile) + (std::uint64_t{1} << 18);
}

} // namespace

struct DeflateAhead::State {
    struct Entry {
        File file;
        ArchiveWriter::FileFaults faults;
        std::vector<std::uint64_t> looks;
        std::optional<ArchiveWriter::DeflatedFile> done;
        std::wstring entryName;
        std::wstring key;
        std::uint64_t held = 0; // counted in `held` below until the writer lets it go
        bool admitted = false;  // its memory is counted
        bool taken = false;     // the writer has its `done`
        bool letGo = false;
    };

    std::mutex mutex;
    std::condition_variable files;  // a file added, the end, a stop: for idle workers
    std::condition_variable memory; // memory freed, the writer at another file, a stop
    std::condition_variable writer; // news of the file the writer waits for
    std::deque<Entry> entries;      // the files added and not yet let go, by index - first
    // What the writer was through with, freed by the next worker that takes up a file: the
    // writer's thread spends no time on memory that the workers' threads allocated.
    std::vector<std::string> given;
    std::size_t first = 0;    // the index of entries.front()
    std::size_t next = 0;     // the next file to take up
    std::size_t lowest = 0;   // the first file not yet let in to read
    std::size_t writerAt = 0; // the file the writer stores or waits for
    int idle = 0;             // workers waiting for a file
    int waitingForMemory = 0;
    std::atomic<std::size_t> waitedFor = kNobody; // the file the writer waits for
    std::atomic<bool> stopped = false;
    std::uint64_t held = 0;
    std::uint64_t peak = 0;
    std::uint64_t budget = 0;
    std::uint64_t perFile = 0;
    bool ended = false;
    ArchiveWriter::Rules rules;
    std::chrono::steady_clock::time_point lastWake;

    Entry& At(std::size_t index) { return entries[index - first]; }
    std::size_t Added() const { return first + entries.size(); }

    // Whether a file may be read into `memory` now. Files are let in in any order while the
    // budget keeps room for the one that is let in next in order, which is let in by the
    // budget alone (or when nothing is held), and the writer's file always is: the file the
    // writer waits for is never kept back, and nothing held ahead of it can keep it back.
    bool Fits(std::size_t index, std::uint64_t memory) const {
        std::uint64_t room = RoomForOneFile(perFile);
        return held + memory + room <= budget ||
               (index == lowest && (held == 0 || held + memory <= budget)) || index <= writerAt;
    }

    void Admit(std::size_t index, std::uint64_t bytes) {
        Entry& entry = At(index);
        entry.admitted = true;
        entry.held = bytes;
        held += bytes;
        peak = std::max(peak, held);
        while (lowest < Added() && At(lowest).admitted) {
            ++lowest;
        }
        MemoryMoved(); // the next in order may fit now
    }

    // Memory was freed or the order moved: workers that wait for memory look again.
    void MemoryMoved() {
        if (waitingForMemory > 0) {
            memory.notify_all();
        }
    }

    // Tells the writer of a look into the file it waits for, at most once a frame: it hears
    // every look when it wakes, and a file of many small pieces costs it no wake for each.
    void WakeWriterFor(std::size_t index) {
        auto now = std::chrono::steady_clock::now();
        if (waitedFor.load(std::memory_order_relaxed) == index && now - lastWake >= kWakeInterval) {
            lastWake = now;
            writer.notify_one();
        }
    }
};

DeflateAhead::DeflateAhead(ArchiveWriter& archive, int workers, Memory memory)
    : m_archive(archive), m_pState(std::make_shared<State>()), m_pool(std::max(workers, 1)) {
    workers = std::max(workers, 1);
    m_nMaxWorkers = workers;
    m_pState->rules = archive.GetRules();
    m_pState->budget = std::min(memory.most, memory.perWorker * static_cast<unsigned>(workers));
    m_pState->perFile = memory.perFile;
    // One worker to begin with; more join while the writer has to wait for them (Wait), so
    // that their number follows what the files cost. With none, the writer reads every file
    // itself.
    StartWorker();
}

bool DeflateAhead::StartWorker() {
    // Each worker reports per file (Work), so no failure of its own is left to report.
    if (m_nWorkers < m_nMaxWorkers && m_pool.Submit([state = m_pState] { Work(state); }, {})) {
        ++m_nWorkers;
        return true;
    }
    return false;
}

DeflateAhead::~DeflateAhead() {
    std::lock_guard lock(m_pState->mutex);
    m_pState->stopped = true;
    m_pState->files.notify_all();
    m_pState->memory.notify_all();
}

void DeflateAhead::Add(File file) {
    ArchiveWriter::FileFaults faults = m_archive.NextFileFaults();
    std::lock_guard lock(m_pState->mutex);
    State::Entry& entry = m_pState->entries.emplace_back();
    entry.file = std::move(file);
    entry.faults = faults;
    if (m_pState->idle > 0) {
        m_pState->files.notify_one();
    }
}

void DeflateAhead::EndOfFiles() {
    std::lock_guard lock(m_pState->mutex);
    m_pState->ended = true;
    m_pState->files.notify_all();
}

DeflateAhead::News DeflateAhead::Wait(std::size_t index, std::size_t seen,
                                      std::chrono::milliseconds timeout) {
    State& state = *m_pState;
    News news;
    bool waited = false;
    {
        std::unique_lock lock(state.mutex);
        if (index < state.first || index >= state.Added()) {
            return news;
        }
        State::Entry& entry = state.At(index);
        auto hasNews = [&] { return entry.looks.size() > seen || entry.done; };
        if (index > state.writerAt) {
            state.writerAt = index;
            state.MemoryMoved();
        }
        if (!hasNews()) {
            waited = true;
            state.waitedFor = index;
            state.writer.wait_for(lock, timeout, hasNews);
            state.waitedFor = kNobody;
        }
        if (entry.looks.size() > seen) {
            news.looks.assign(entry.looks.begin() + static_cast<std::ptrdiff_t>(seen),
                              entry.looks.end());
        }
        if (entry.done) {
            news.done = std::move(entry.done);
            entry.done.reset();
            entry.taken = true;
            news.entryName = std::move(entry.entryName);
            news.key = std::move(entry.key);
        }
    }
    // The writer waited: the workers are behind it, and one more may join them.
    if (waited) {
        StartWorker();
    }
    return news;
}

void DeflateAhead::LetGo(std::size_t index, ArchiveWriter::DeflatedFile* file) {
    State& state = *m_pState;
    std::string data;
    if (file != nullptr) {
        data = std::move(file->data).str();
    }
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
    if (data.capacity() > 0) {
        try {
            state.given.push_back(std::move(data));
        } catch (...) {
            // No room to hand it on: freed here with `data`.
        }
    }
    // A run of many files keeps nothing of those the writer is through with.
    while (!state.entries.empty() && state.entries.front().letGo) {
        state.entries.pop_front();
        ++state.first;
    }
    state.MemoryMoved();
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
    // What a worker heard of its file, told to the writer with the file, or at once while the
    // writer waits for it.
    std::vector<std::uint64_t> looks;
    std::unique_lock lock(state->mutex);
    for (;;) {
        ++state->idle;
        state->files.wait(
            lock, [&] { return state->stopped || state->next < state->Added() || state->ended; });
        --state->idle;
        if (state->stopped || state->next == state->Added()) {
            return;
        }
        std::size_t index = state->next++;
        File file = std::move(state->At(index).file);
        ArchiveWriter::FileFaults faults = state->At(index).faults;
        std::vector<std::string> given;
        given.swap(state->given);
        lock.unlock();
        given.clear();

        // Let in by the memory it takes (State::Fits). Nothing here allocates, so that a
        // worker that failed can still take its turn.
        bool admitted = false;
        auto admit = [&state, index, &admitted](std::uint64_t memory) {
            std::unique_lock held(state->mutex);
            if (!state->Fits(index, memory)) {
                ++state->waitingForMemory;
                state->memory.wait(held,
                                   [&] { return state->stopped || state->Fits(index, memory); });
                --state->waitingForMemory;
            }
            if (state->stopped) {
                return false;
            }
            admitted = true;
            state->Admit(index, memory);
            return true;
        };
        auto reading = [&state, index, &looks](std::uint64_t bytesRead) {
            looks.push_back(bytesRead);
            if (state->waitedFor.load(std::memory_order_relaxed) == index) {
                std::lock_guard told(state->mutex);
                std::vector<std::uint64_t>& shown = state->At(index).looks;
                shown.insert(shown.end(), looks.begin(), looks.end());
                looks.clear();
                state->WakeWriterFor(index);
            }
            return !state->stopped.load(std::memory_order_relaxed);
        };
        ArchiveWriter::DeflatedFile done;
        std::wstring entryName;
        std::wstring key;
        try {
            entryName = MakeEntryName(file.filePath);
            key = win::ToUpperAscii(entryName);
            if (file.deflate) {
                done = ArchiveWriter::DeflateFile(entryName, file.filePath, state->rules, faults,
                                                  state->perFile, admit, reading);
            } else if (std::optional<ArchiveWriter::FileId> id =
                           ArchiveWriter::IdentifyFile(file.filePath)) {
                done.outcome = Outcome::ForAddFile;
                done.id = *id;
            }
        } catch (...) {
            // The worker could not deflate or identify it (its memory refused, say): the
            // writer does it itself.
            done = ArchiveWriter::DeflatedFile();
            done.outcome = Outcome::ForAddFile;
            done.identified = false;
        }

        lock.lock();
        if (state->stopped) {
            return;
        }
        if (!admitted) {
            state->Admit(index, 0); // it takes none, and takes its place in the order
        }
        State::Entry& entry = state->At(index);
        // What it holds now, the file's size having been a guess.
        std::uint64_t held = done.outcome == Outcome::InMemory ? done.memory : 0;
        state->held = state->held - entry.held + held;
        state->peak = std::max(state->peak, state->held);
        entry.held = held;
        entry.looks.insert(entry.looks.end(), looks.begin(), looks.end());
        looks.clear();
        entry.done = std::move(done);
        entry.entryName = std::move(entryName);
        entry.key = std::move(key);
        if (state->waitedFor.load(std::memory_order_relaxed) == index) {
            state->writer.notify_one();
        }
        state->MemoryMoved();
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
