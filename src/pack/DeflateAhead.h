#pragma once

#include "pack/ArchiveWriter.h"
#include "pack/Deflate.h"
#include "platform/win/WorkerPool.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Files read and deflated ahead of the archive's writer on threads of their own
// (ArchiveWriter::DeflateFile): the files are taken up in the order they were added, but for
// large ones, which are taken up early (kEarlyFrom), as many at a time as there are workers, and
// what they hold in memory stays within a budget. A worker
// goes on to the next file as soon as it is through with one, whatever the others do: only
// memory can hold it back. The writer takes them in the order they were added. What it hears of a
// file is what the archive's reading handler would have heard had it read the file itself, look by
// look, so that the progress it tells and the moments at which it can stop are those of a run
// without workers; of a file deflated in pieces (ArchiveWriter::SetPieces), one look per piece.
class DeflateAhead {
public:
    // The memory that the files deflated ahead may take.
    struct Memory {
        // For one file; a larger one is left to the writer (ForAddFile).
        std::uint64_t perFile = 64ull << 20;
        // For all files taken up and not yet given to the writer, per worker and at most. One
        // file is always let in when nothing is held, and the one the writer waits for always
        // is, so the writer never waits for memory.
        std::uint64_t perWorker = 64ull << 20;
        std::uint64_t most = 256ull << 20;
        // The most files handed to the workers ahead of the one the writer stores: each keeps
        // its names with them until the writer is through with it (PackingRun).
        std::size_t files = 8192;
    };

    struct File {
        std::wstring filePath; // stored under MakeEntryName(filePath)
        // False when only the host file is wanted: an entry of the same name comes before it.
        bool deflate = true;
        std::uint64_t size = 0; // as its listing gave it; 0 when not known
    };

    // Files of this size or more are taken up as soon as they are added, the largest first,
    // ahead of the files before them, where the memory they take is free: a large file taken
    // up last would be deflated alone while the other workers had nothing left to do.
    static constexpr std::uint64_t kEarlyFrom = 1ull << 20;

    // What the writer hears of a file since it last asked.
    struct News {
        // The bytes read at each look of its worker, in order.
        std::vector<std::uint64_t> looks;
        // The file, once its worker is through: InMemory, NotAdded, Stopped or ForAddFile; for a
        // file only identified, NotAdded or ForAddFile with its id.
        std::optional<ArchiveWriter::DeflatedFile> done;
        // With `done`: the entry name and the same with its ASCII letters upper-cased, as the
        // worker made them (both empty when it could not: the writer makes them).
        std::wstring entryName;
        std::wstring key;
    };

    // `workers` threads for files stored in `archive`, which is open and keeps out what it
    // must already.
    DeflateAhead(ArchiveWriter& archive, int workers, Memory memory);
    // Tells the workers to stop and returns at once: each ends at its next look, and what it
    // holds is freed when it does.
    ~DeflateAhead();
    DeflateAhead(const DeflateAhead&) = delete;
    DeflateAhead& operator=(const DeflateAhead&) = delete;

    // Adds the next file (on the writer's thread, which asks the archive's faults for it here).
    void Add(File file);
    // Adds the next files, in order, at once; `files` is left empty.
    void Add(std::vector<File>& files);
    // No file is added after this; the workers end when every file is taken up.
    void EndOfFiles();
    // News of the `index`-th file added, beyond the first `seen` looks: waits until there is
    // some, or for `timeout`. Once its `done` is given, the file is the writer's; the memory
    // it holds counts until the writer lets it go.
    News Wait(std::size_t index, std::size_t seen, std::chrono::milliseconds timeout);
    // The writer is through with the `index`-th file, whose `done` it was given, and gives back
    // what it held, which a worker frees (it counts against the budget until then); nothing
    // for a file it was not given.
    void LetGo(std::size_t index, ArchiveWriter::DeflatedFile* file = nullptr);

    // The workers that got a thread so far; with none, nothing is deflated ahead. One begins,
    // and more join, up to the number asked for, whenever the writer has to wait for its file
    // while they hold no more files beyond it than there are of them.
    int Workers() const;

    // The most memory that the files taken up held at once, by their sizes before they were
    // read and by what they held once deflated, until the writer let them go.
    std::uint64_t PeakMemory() const;
    // What the files taken up and not yet let go hold now, with what was given back and is not
    // freed yet.
    std::uint64_t HeldMemory() const;

    // The processors this process may run on: as many workers deflate at once.
    static int UsableProcessors();

private:
    struct State;
    struct Split;
    static void Work(std::shared_ptr<State> state);
    // Reads a file that DeflateFile let in and left for its size, and hands out its pieces (or
    // stores it whole when it looks random, as the writer does); false when it is to be
    // deflated whole after all. `pending`: the memory it was let in
    // with that is yet to be counted as its own (State::TryAdmit), counted when it returns true.
    static bool StartSplit(State& state, std::size_t index, const std::wstring& filePath,
                           const std::wstring& entryName, const std::wstring& key,
                           ArchiveWriter::FileId id, std::uint64_t pending,
                           WholeDeflater& deflater);
    // Deflates one piece; the worker of the last piece makes the entry and tells the writer.
    static void DeflatePieceOf(State& state, const std::shared_ptr<Split>& split,
                               std::size_t piece);
    // One more worker, if fewer than asked for run and a thread can be had.
    bool StartWorker();

    ArchiveWriter& m_archive;
    std::shared_ptr<State> m_pState;
    int m_nWorkers = 0;
    int m_nMaxWorkers = 0;
    // Its threads outlive it while a worker finishes a look; the state is theirs too.
    win::CWorkerPool m_pool;
};
