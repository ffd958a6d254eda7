#include "pack/DeflateAhead.h"

#include "pack/Deflate.h"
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
#include <span>
#include <thread>
#include <utility>

namespace {

constexpr std::size_t kNobody = std::numeric_limits<std::size_t>::max();
constexpr std::chrono::microseconds kWakeInterval{16667};
// More than a file that a worker may hold takes once deflated, with its headers and names.
std::uint64_t RoomForOneFile(std::uint64_t perFile) {
    return DeflateBound(perFile) + (std::uint64_t{1} << 18);
}

// The order of the heap of large files: the largest on top.
using SizeAndIndex = std::pair<std::uint64_t, std::size_t>;
bool Smaller(const SizeAndIndex& a, const SizeAndIndex& b) {
    return a.first < b.first;
}

} // namespace

// A file deflated in pieces by several workers, read whole first. The pieces are the file's
// kPieceBytes one after another, each primed with the bytes before it, so that the entry is
// the one that DeflateFile makes of the file.
struct DeflateAhead::Split {
    std::size_t index = 0;
    std::wstring entryName;
    std::wstring key;
    ArchiveWriter::FileId id;
    std::tm modified{};
    std::vector<std::byte> data;
    // Under the state's lock: the pieces taken up, deflated, and what they made.
    std::size_t next = 0;
    std::size_t finished = 0;
    std::uint64_t deflated = 0; // the bytes of the file in the pieces finished
    std::vector<std::vector<std::byte>> pieces;
    std::vector<std::uint32_t> crcs;
    bool failed = false;
};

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
        bool takenUp = false;   // by a worker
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
    // It counts as held until it is freed.
    std::vector<std::string> given;
    std::uint64_t givenHeld = 0;
    // Files deflated in pieces whose pieces are not all taken up yet, in the order of the files.
    std::deque<std::shared_ptr<Split>> splits;
    // The files of kEarlyFrom or more added and perhaps not yet taken up: a heap of their sizes
    // and indexes, the largest on top.
    std::vector<SizeAndIndex> large;
    int maxWorkers = 0;
    // The workers that the work asks for: one more whenever the writer waits for workers that
    // fell behind it, all of them once a file is deflated in pieces. The writer starts them
    // (Wait).
    int wantedWorkers = 1;
    std::size_t first = 0;    // the index of entries.front()
    std::size_t next = 0;     // the next file to take up
    std::size_t lowest = 0;   // the first file not yet let in to read
    std::size_t writerAt = 0; // the file the writer stores or waits for
    int idle = 0;             // workers waiting for a file
    std::atomic<int> waitingForMemory = 0;
    std::atomic<std::size_t> waitedFor = kNobody; // the file the writer waits for
    std::atomic<bool> stopped = false;
    // Changed under the lock, or by a worker alone where the budget has room (TryAdmit).
    std::atomic<std::uint64_t> held = 0;
    std::atomic<std::uint64_t> peak = 0;
    std::uint64_t budget = 0;
    std::uint64_t perFile = 0;
    bool ended = false;
    ArchiveWriter::Rules rules;
    std::chrono::steady_clock::time_point lastWake;

    Entry& At(std::size_t index) { return entries[index - first]; }
    std::size_t Added() const { return first + entries.size(); }

    // The file that a free worker takes up next: the largest of kEarlyFrom or more when the
    // memory it takes is free now, with room for the next file in order, else the next in
    // order; kNobody when every file added is taken up. A file taken up early has its memory
    // counted at once, by its listed size (`reserved`), so that files taken up after it see it
    // held; its worker never waits for memory (Work), since a worker that waited for it would
    // keep the files before it, and so the writer, waiting.
    std::size_t TakeUp(std::uint64_t& reserved) {
        reserved = 0;
        while (!large.empty()) {
            const auto [size, index] = large.front();
            const bool open = index >= next && !At(index).takenUp;
            std::uint64_t room = 0;
            if (open) {
                // Its entry name is no longer in UTF-8 than three bytes a character of its path.
                room = ArchiveWriter::MemoryToDeflate(size, 3 * At(index).file.filePath.size());
                if (held + room + RoomForOneFile(perFile) > budget) {
                    break;
                }
            }
            std::pop_heap(large.begin(), large.end(), Smaller);
            large.pop_back();
            if (open) {
                CountHeld(room, 0);
                reserved = room;
                return Taken(index);
            }
        }
        return next == Added() ? kNobody : Taken(next);
    }

    // `index` is taken up; `next` stays at the first file in order that is not.
    std::size_t Taken(std::size_t index) {
        At(index).takenUp = true;
        while (next < Added() && At(next).takenUp) {
            ++next;
        }
        return index;
    }

    // Whether a file may be read into `memory` now. Files are let in in any order while the
    // budget keeps room for the one that is let in next in order, which is let in by the
    // budget alone (or when nothing is held), and the writer's file always is: the file the
    // writer waits for is never kept back, and nothing held ahead of it can keep it back.
    bool Fits(std::size_t index, std::uint64_t memory) const {
        std::uint64_t room = RoomForOneFile(perFile);
        return held + memory + room <= budget ||
               (index == lowest && (held == 0 || held + memory <= budget)) || index <= writerAt;
    }

    void CountHeld(std::uint64_t more, std::uint64_t less) {
        std::uint64_t now = held.fetch_add(more - less) + more - less;
        std::uint64_t most = peak.load();
        while (now > most && !peak.compare_exchange_weak(most, now)) {
        }
    }

    // Lets a file in without the lock where the budget has room for it and for the next one in
    // order: the file is counted as let in (Admit) when its worker next takes the lock.
    bool TryAdmit(std::uint64_t memory) {
        std::uint64_t now = held.load();
        while (now + memory + RoomForOneFile(perFile) <= budget) {
            if (held.compare_exchange_weak(now, now + memory)) {
                CountHeld(0, 0);
                return true;
            }
        }
        return false;
    }

    // Counts a file as let in with `bytes` more than it held (those that TryAdmit counted
    // already: `counted`).
    void Admit(std::size_t index, std::uint64_t bytes, bool counted = false) {
        Entry& entry = At(index);
        entry.admitted = true;
        entry.held += bytes;
        if (!counted) {
            CountHeld(bytes, 0);
        }
        while (lowest < Added() && At(lowest).admitted) {
            ++lowest;
        }
        MemoryMoved(); // the next in order may fit now
    }

    // Takes what the writer gave back, to be freed outside the lock and then uncounted
    // (Freed); the bytes it held.
    std::uint64_t TakeGiven(std::vector<std::string>& out) {
        out.swap(given);
        return std::exchange(givenHeld, 0);
    }

    // What TakeGiven took is freed (not under the lock).
    void Freed(std::vector<std::string>& taken, std::uint64_t bytes) {
        taken.clear();
        if (bytes > 0) {
            CountHeld(0, bytes);
            if (waitingForMemory > 0) {
                std::lock_guard lock(mutex);
                memory.notify_all();
            }
        }
    }

    // Memory was freed or the order moved: workers that wait for memory look again.
    void MemoryMoved() {
        if (waitingForMemory > 0) {
            memory.notify_all();
        }
    }

    // A file its workers are through with, for the writer.
    void Publish(std::size_t index, ArchiveWriter::DeflatedFile done, std::wstring entryName,
                 std::wstring key, std::vector<std::uint64_t>& looks) {
        using Outcome = ArchiveWriter::DeflatedFile::Outcome;
        Entry& entry = At(index);
        // What it holds now, the file's size having been a guess.
        std::uint64_t bytes = done.outcome == Outcome::InMemory ? done.memory : 0;
        CountHeld(bytes, entry.held);
        entry.held = bytes;
        try {
            entry.looks.insert(entry.looks.end(), looks.begin(), looks.end());
        } catch (...) {
            // No room for them: the writer hears less of the progress, and the file still.
        }
        looks.clear();
        entry.done = std::move(done);
        entry.entryName = std::move(entryName);
        entry.key = std::move(key);
        if (waitedFor.load(std::memory_order_relaxed) == index) {
            writer.notify_one();
        }
        MemoryMoved();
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
    m_pState->maxWorkers = workers;
    // One worker to begin with; more join while the writer has to wait for them (Wait), so
    // that their number follows what the files cost. With none, the writer reads every file
    // itself.
    StartWorker();
}

bool DeflateAhead::StartWorker() {
    if (m_nWorkers >= m_nMaxWorkers) {
        return false;
    }
    // Each worker reports per file (Work), so no failure of its own is left to report.
    if (!m_pool.Submit([state = m_pState] { Work(state); }, {})) {
        m_nMaxWorkers = m_nWorkers; // no thread to be had: the ones there are do the work
        return false;
    }
    ++m_nWorkers;
    return true;
}

DeflateAhead::~DeflateAhead() {
    std::lock_guard lock(m_pState->mutex);
    m_pState->stopped = true;
    m_pState->files.notify_all();
    m_pState->memory.notify_all();
}

void DeflateAhead::Add(File file) {
    std::vector<File> files;
    files.push_back(std::move(file));
    Add(files);
}

void DeflateAhead::Add(std::vector<File>& files) {
    std::vector<ArchiveWriter::FileFaults> faults;
    faults.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        faults.push_back(m_archive.NextFileFaults());
    }
    std::lock_guard lock(m_pState->mutex);
    State& state = *m_pState;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::uint64_t size = files[i].size;
        const bool early = files[i].deflate && size >= kEarlyFrom && size <= state.perFile &&
                           size <= ArchiveWriter::kWholeInMemory;
        State::Entry& entry = state.entries.emplace_back();
        entry.file = std::move(files[i]);
        entry.faults = faults[i];
        // A file larger than a worker may take is the writer's, early or not.
        if (early) {
            try {
                state.large.emplace_back(size, state.Added() - 1);
                std::push_heap(state.large.begin(), state.large.end(), Smaller);
            } catch (...) {
                // No room to note it: it is taken up in its turn.
            }
        }
    }
    files.clear();
    if (m_pState->idle > 0) {
        m_pState->files.notify_all();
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
    int wanted = 0;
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
            // The writer waits. Workers that have taken up, in order, no more files beyond its
            // own than there are of them hold nothing ahead of it: they are behind it, and one more
            // may join them. Workers that ran ahead only keep it waiting for the file in hand,
            // which more of them would not deflate sooner.
            if (state.next <= index + static_cast<std::size_t>(m_nWorkers)) {
                state.wantedWorkers = std::max(state.wantedWorkers, m_nWorkers + 1);
            }
            if (state.wantedWorkers <= m_nWorkers || m_nWorkers >= m_nMaxWorkers) {
                state.waitedFor = index;
                state.writer.wait_for(lock, timeout, [&] {
                    return hasNews() ||
                           (state.wantedWorkers > m_nWorkers && m_nWorkers < m_nMaxWorkers);
                });
                state.waitedFor = kNobody;
            }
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
        wanted = state.wantedWorkers;
    }
    while (m_nWorkers < std::min(wanted, m_nMaxWorkers) && StartWorker()) {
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
    bool given = false;
    if (file != nullptr) {
        try {
            state.given.push_back(std::move(data));
            state.givenHeld += entry.held; // until a worker frees it
            given = true;
        } catch (...) {
            // No room to hand it on: freed here with `data`.
        }
    }
    if (!given) {
        state.CountHeld(0, entry.held);
    }
    entry.held = 0;
    entry.letGo = true;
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
    WholeDeflater deflater;
    std::unique_lock lock(state->mutex);
    for (;;) {
        ++state->idle;
        state->files.wait(lock, [&] {
            return state->stopped || !state->splits.empty() || state->next < state->Added() ||
                   state->ended;
        });
        --state->idle;
        if (state->stopped) {
            return;
        }
        // The pieces of a large file first: the file that the writer reaches first waits least.
        if (!state->splits.empty()) {
            std::shared_ptr<Split> split = state->splits.front();
            std::size_t piece = split->next++;
            if (split->next == split->pieces.size()) {
                state->splits.pop_front();
            }
            lock.unlock();
            DeflatePieceOf(*state, split, piece);
            lock.lock();
            continue;
        }
        std::uint64_t reserved = 0;
        std::size_t index = state->TakeUp(reserved);
        if (index == kNobody) {
            return;
        }
        File file = std::move(state->At(index).file);
        ArchiveWriter::FileFaults faults = state->At(index).faults;
        std::vector<std::string> given;
        std::uint64_t givenBytes = state->TakeGiven(given);
        lock.unlock();
        state->Freed(given, givenBytes);

        // Let in by the memory it takes (State::Fits). Nothing here allocates, so that a
        // worker that failed can still take its turn. A file large enough to be deflated in
        // pieces is left by DeflateFile once it is let in (`split`), and deflated in pieces by
        // every worker that is free.
        bool admitted = false;
        // Counted as held (by TryAdmit, or when taken up early), not yet as let in.
        std::uint64_t pending = reserved;
        bool split = false;
        const bool mayPiece = state->rules.pieces && !faults.readableBytes && !faults.entryLimit &&
                              !faults.deflateFails;
        auto admit = [&state, index, &admitted, &pending, &split, mayPiece,
                      reserved](std::uint64_t memory) {
            // DeflateFile lets in the file and its entry: twice its size, about.
            split = mayPiece && memory >= 2 * ArchiveWriter::kPiecesFrom;
            if (reserved > 0) {
                // Taken up early: in with what it takes now, even if it grew since it was listed.
                state->CountHeld(memory, reserved);
                admitted = true;
                pending = memory;
                return !split;
            }
            if (state->TryAdmit(memory)) {
                admitted = true;
                pending = memory;
                return !split;
            }
            std::unique_lock held(state->mutex);
            while (!state->stopped && !state->Fits(index, memory)) {
                // What the writer gave back is freed first: it may make the room.
                std::vector<std::string> given;
                if (std::uint64_t bytes = state->TakeGiven(given); bytes > 0) {
                    held.unlock();
                    state->Freed(given, bytes);
                    held.lock();
                    continue;
                }
                ++state->waitingForMemory;
                state->memory.wait(held);
                --state->waitingForMemory;
            }
            if (state->stopped) {
                return false;
            }
            admitted = true;
            state->Admit(index, memory);
            return !split;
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
                                                  state->perFile, admit, reading, deflater);
                if (split) {
                    split = false;
                    if (StartSplit(*state, index, file.filePath, entryName, key, done.id, pending,
                                   deflater)) {
                        lock.lock();
                        continue; // its pieces' workers tell the writer
                    }
                    // Not in pieces after all (it changed, or memory was refused): whole.
                    done =
                        ArchiveWriter::DeflateFile(entryName, file.filePath, state->rules, faults,
                                                   state->perFile, nullptr, reading, deflater);
                }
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
        if (!admitted || pending > 0) {
            // Counted as let in now; one that was not takes none, and takes its place.
            state->Admit(index, std::exchange(pending, 0), true);
        }
        state->Publish(index, std::move(done), std::move(entryName), std::move(key), looks);
    }
}

bool DeflateAhead::StartSplit(State& state, std::size_t index, const std::wstring& filePath,
                              const std::wstring& entryName, const std::wstring& key,
                              ArchiveWriter::FileId id, std::uint64_t pending,
                              WholeDeflater& deflater) {
    auto split = std::make_shared<Split>();
    split->index = index;
    split->entryName = entryName;
    split->key = key;
    // Read whole at once (the disk's part is small beside the deflate's), then deflated in
    // pieces from memory; a file that changed meanwhile is deflated whole by DeflateFile,
    // which reads it once more.
    win::HANDLE file =
        win::CreateFileW(filePath.c_str(), win::GENERIC_READ,
                         win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                         nullptr, win::OPEN_EXISTING, 0, nullptr);
    if (file == win::INVALID_HANDLE_VALUE) {
        return false;
    }
    struct Close {
        win::HANDLE file;
        ~Close() { win::CloseHandle(file); }
    } close{file};
    win::BY_HANDLE_FILE_INFORMATION before;
    if (!win::GetFileInformationByHandle(file, &before) || ArchiveWriter::FileId::Of(file) != id) {
        return false;
    }
    const std::uint64_t size = win::JoinHalves(before.nFileSizeHigh, before.nFileSizeLow);
    if (size < ArchiveWriter::kPiecesFrom || size > ArchiveWriter::kWholeInMemory ||
        size > state.perFile) {
        return false;
    }
    split->data.resize(static_cast<std::size_t>(size) + 1); // one more: the end is found
    std::size_t used = 0;
    for (;;) {
        if (state.stopped) {
            return false;
        }
        win::DWORD want = static_cast<win::DWORD>(
            std::min<std::size_t>(ArchiveWriter::kPieceBytes, split->data.size() - used));
        win::DWORD read = 0;
        if (want == 0 || !win::ReadFile(file, split->data.data() + used, want, &read, nullptr)) {
            break;
        }
        used += read;
        if (read == 0) {
            break;
        }
    }
    win::BY_HANDLE_FILE_INFORMATION after;
    if (used != size || !win::GetFileInformationByHandle(file, &after) ||
        after.nFileSizeHigh != before.nFileSizeHigh || after.nFileSizeLow != before.nFileSizeLow ||
        after.ftLastWriteTime.dwLowDateTime != before.ftLastWriteTime.dwLowDateTime ||
        after.ftLastWriteTime.dwHighDateTime != before.ftLastWriteTime.dwHighDateTime) {
        return false;
    }
    split->data.resize(used);
    split->id = id;
    split->modified = ArchiveEntryTime(before.ftLastWriteTime);
    if (LooksRandom(split->data)) {
        // Stored whole, as the writer stores it (ArchiveWriter::DeflateFile): a copy's work.
        const TrimOnExit trim{deflater}; // its large buffer let go of however this ends
        std::span<const std::byte> deflated;
        if (!deflater.Deflate(split->data, deflated, true)) {
            return false;
        }
        const std::uint32_t crc = Crc32(split->data);
        std::vector<std::byte>().swap(split->data);
        ArchiveWriter::DeflatedFile done = ArchiveWriter::MakeDeflated(
            entryName, state.rules, id, split->modified, crc, used, {&deflated, 1});
        // One look per piece, as of a file deflated in pieces.
        std::vector<std::uint64_t> looks;
        for (std::size_t at = ArchiveWriter::kPieceBytes; at < used;
             at += ArchiveWriter::kPieceBytes) {
            looks.push_back(at);
        }
        looks.push_back(used);
        std::lock_guard lock(state.mutex);
        if (state.stopped) {
            return true; // nothing waits for it
        }
        if (pending > 0) {
            state.Admit(index, pending, true);
        }
        state.Publish(index, std::move(done), entryName, key, looks);
        return true;
    }
    std::size_t pieces = (used + ArchiveWriter::kPieceBytes - 1) / ArchiveWriter::kPieceBytes;
    split->pieces.resize(pieces);
    split->crcs.resize(pieces);
    std::lock_guard lock(state.mutex);
    state.splits.push_back(split);
    if (pending > 0) {
        state.Admit(index, pending, true);
    }
    if (state.idle > 0) {
        state.files.notify_all();
    }
    // Its pieces are work for every worker there may be.
    state.wantedWorkers = state.maxWorkers;
    if (state.waitedFor.load(std::memory_order_relaxed) != kNobody) {
        state.writer.notify_one();
    }
    return true;
}

void DeflateAhead::DeflatePieceOf(State& state, const std::shared_ptr<Split>& split,
                                  std::size_t piece) {
    std::span<const std::byte> data(split->data);
    const std::size_t at = piece * ArchiveWriter::kPieceBytes;
    const std::size_t primed = std::min(at, kDeflatePrimeBytes);
    const std::size_t length = std::min(ArchiveWriter::kPieceBytes, data.size() - at);
    std::vector<std::byte> out;
    std::uint32_t crc = 0;
    bool deflated = false;
    if (!state.stopped) {
        try {
            crc = Crc32(data.subspan(at, length));
            deflated = DeflatePiece(data.subspan(at - primed, primed), data.subspan(at, length),
                                    at + length == data.size(), out);
        } catch (...) {
            deflated = false; // its memory refused: the file is deflated whole
        }
    }
    std::unique_lock lock(state.mutex);
    if (state.stopped) {
        return;
    }
    split->pieces[piece] = std::move(out);
    split->crcs[piece] = crc;
    split->failed = split->failed || !deflated;
    split->deflated += length;
    try {
        state.At(split->index).looks.push_back(split->deflated);
        state.WakeWriterFor(split->index);
    } catch (...) {
        // No room for the look: the writer hears of the file when it is done.
    }
    if (++split->finished < split->pieces.size()) {
        return;
    }
    lock.unlock();

    // The last piece: the entry is made of them all, once the file's bytes are freed.
    const std::uint64_t size = data.size();
    std::vector<std::byte>().swap(split->data);
    ArchiveWriter::DeflatedFile done;
    try {
        if (!split->failed) {
            std::uint32_t whole = split->crcs.front();
            for (std::size_t i = 1; i < split->crcs.size(); ++i) {
                std::uint64_t bytes = std::min<std::uint64_t>(
                    ArchiveWriter::kPieceBytes, size - i * ArchiveWriter::kPieceBytes);
                whole = Crc32Combine(whole, split->crcs[i], bytes);
            }
            const std::vector<std::span<const std::byte>> parts(split->pieces.begin(),
                                                                split->pieces.end());
            done = ArchiveWriter::MakeDeflated(split->entryName, state.rules, split->id,
                                               split->modified, whole, size, parts);
        }
    } catch (...) {
        split->failed = true;
    }
    if (split->failed) {
        // The writer reads and deflates it itself.
        done = ArchiveWriter::DeflatedFile();
        done.outcome = ArchiveWriter::DeflatedFile::Outcome::ForAddFile;
        done.id = split->id;
    }
    std::vector<std::vector<std::byte>>().swap(split->pieces);
    std::vector<std::uint64_t> none;
    lock.lock();
    if (!state.stopped) {
        state.Publish(split->index, std::move(done), std::move(split->entryName),
                      std::move(split->key), none);
    }
}

std::uint64_t DeflateAhead::PeakMemory() const {
    std::lock_guard lock(m_pState->mutex);
    return m_pState->peak.load();
}

std::uint64_t DeflateAhead::HeldMemory() const {
    std::lock_guard lock(m_pState->mutex);
    return m_pState->held.load();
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
