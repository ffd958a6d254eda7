#pragma once

#include "job/ZipJob.h"
#include "pack/ArchiveWriter.h"
#include "pack/DeflateAhead.h"
#include "pack/PackingObserver.h"
#include "pack/RunReport.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One packing run of a job: every selected source in job order into the job's target archive,
// the run report as the last entry. Told to its observer file by file and, within a file, piece
// by piece; the observer can stop it at any of those moments, and nothing of a stopped or
// failed run is left. The run may be carried out on any thread; its observer hears it there.
// Workers read and deflate the files ahead of the writer (DeflateAhead); the archive, the
// report and what the observer hears are those of a run that reads each file itself.
class PackingRun {
public:
    // FinishedWithoutReport: every source as in a finished run, but the report that was begun
    // could not be stored whole.
    enum class Result { Finished, FinishedWithoutReport, Cancelled, NotWritten };

    // Sources whose last count reached this many kB may hold files that need ZIP64.
    static constexpr double kZip64SourceKB = 4000000;
    static constexpr const wchar_t* kReportEntry = L"TarvokZIP.txt";

    // The job is read, not changed, and must outlive the run. With no workers the run reads and
    // deflates each file itself.
    // `pieces`: large files are deflated in pieces (ArchiveWriter::SetPieces), whether or not
    // there are workers, so that the archive is the same either way.
    PackingRun(const ZipJob& job, PackingObserver& observer, int workers = DefaultWorkers(),
               DeflateAhead::Memory memory = {}, bool pieces = DefaultPieces());

    // One worker for each processor the process may use; none where it has one, since the run
    // would only wait for it.
    static int DefaultWorkers();
    // Pieces where the process may use kPiecesProcessors or more: on fewer, one large file
    // on one worker costs less than its pieces do, while the others deflate the rest.
    static bool DefaultPieces();
    static constexpr int kPiecesProcessors = 8;

    // Carries the run out; a run object serves one run.
    Result Run();

private:
    // The files of one source, collected before its turn.
    struct SourceFiles {
        std::wstring directory;
        int limit = 0;
        bool exists = false;
        std::vector<std::wstring> files;
        std::vector<std::uint64_t> sizes; // of each file, as its listing gave it
        std::size_t first = 0; // the index of its first file among the files handed to workers
    };

    SourceFiles CollectSource(const ZipSource& source, DeflateAhead* ahead);
    // Hands the files collected to the workers, in order, up to a window ahead of the file
    // the writer is at; tells them the end once every source is collected and handed out.
    void HandOut(DeflateAhead& ahead);
    void PackSource(ArchiveWriter& archive, DeflateAhead* ahead, const ZipSource& source,
                    const SourceFiles& files, RunReport* pReport);
    bool AddToArchive(ArchiveWriter& archive, DeflateAhead* ahead, std::size_t index,
                      const std::wstring& filePath);
    // What the workers tell of a file, up to when it is done (in `news`); false when the run is
    // to stop.
    bool HearOut(DeflateAhead& ahead, std::size_t index, DeflateAhead::News& news);
    // A look into the file in hand with `bytesRead` of it read: told as progress; false when
    // the run is to stop.
    bool Looked(std::uint64_t bytesRead);
    // Tells the observer the progress, at most once a frame unless `always`.
    void TellProgress(double doneKB, bool always = false);
    // Asks the observer, until it once said yes: whether the run is to stop now.
    bool AskToStop();
    std::wstring DirectoryText(const ZipSource& source) const;
    void CountHandled(const std::wstring& filePath);
    bool Stopped() const { return m_bCancel || m_bArchiveFailed; }

    const ZipJob& m_job;
    int m_nWorkers;
    DeflateAhead::Memory m_memory;
    bool m_bPieces;
    // The report's own file, never one of the sources.
    std::optional<ArchiveWriter::FileId> m_reportId;
    PackingObserver& m_observer;
    bool m_bCancel = false;
    bool m_bArchiveFailed = false;
    const double m_dTotalKB;
    double m_dDoneKB = 0;
    std::chrono::steady_clock::time_point m_tLastTold;
    // The size of the file just added, as it was read to its end.
    std::optional<std::uint64_t> m_nAddedBytes;
    // The upper-cased entry names stored so far, with the host file stored under each.
    std::unordered_map<std::wstring, ArchiveWriter::FileId> m_mapEntries;
    // The hashes of the upper-cased entry names of every file handed to the workers: a name
    // met before is only identified by its worker. Two names of one hash cost the second its
    // deflate ahead (the writer deflates it), never its entry, so no name needs to be kept.
    std::unordered_set<std::size_t> m_setHandedOut;
    // Files collected and not yet handed to the workers: runs of a source's list, in order.
    // Files are handed out a window ahead of the writer (Memory::files) rather than all at
    // once, so that a run of many files keeps only that many of them with the workers.
    struct Pending {
        const std::wstring* next;
        const std::wstring* end;
        const std::uint64_t* size; // that of `next`
    };
    std::deque<Pending> m_lstPending;
    std::vector<DeflateAhead::File> m_lstHandOut; // for reuse: the files handed out at once
    std::size_t m_nCollected = 0;                 // the files of the sources collected so far
    std::size_t m_nHandedOut = 0;
    std::size_t m_nWriterAt = 0; // the index of the file the writer packs
    bool m_bAllCollected = false;
    bool m_bEndTold = false;
};
