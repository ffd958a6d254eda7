#pragma once

#include "job/ZipJob.h"
#include "pack/ArchiveWriter.h"
#include "pack/PackingObserver.h"
#include "pack/RunReport.h"

#include <optional>
#include <string>
#include <unordered_map>

// One packing run of a job: every selected source in job order into the job's target archive,
// the run report as the last entry. Told to its observer file by file and, within a file, piece
// by piece; the observer can stop it at any of those moments, and nothing of a stopped or
// failed run is left.
class PackingRun {
public:
    // FinishedWithoutReport: every source as in a finished run, but the report that was begun
    // could not be stored whole.
    enum class Result { Finished, FinishedWithoutReport, Cancelled, NotWritten };

    // Sources whose last count reached this many kB may hold files that need ZIP64.
    static constexpr double kZip64SourceKB = 4000000;
    static constexpr const wchar_t* kReportEntry = L"TarvokZIP.txt";

    // The job is read, not changed, and must outlive the run.
    PackingRun(const ZipJob& job, PackingObserver& observer);

    // Carries the run out; a run object serves one run.
    Result Run();

    // The selected sources' size from their last count: 100 % of the progress.
    double TotalKB() const { return m_dTotalKB; }

private:
    void PackSource(ArchiveWriter& archive, ZipSource source, RunReport* pReport);
    bool AddToArchive(ArchiveWriter& archive, const std::wstring& entryName,
                      const std::wstring& filePath);
    // Asks the observer, until it once said yes: whether the run is to stop now.
    bool AskToStop();
    std::wstring DirectoryText(const ZipSource& source) const;
    void CountHandled(const std::wstring& filePath);
    bool Stopped() const { return m_bCancel || m_bArchiveFailed; }

    const ZipJob& m_job;
    // The report's own file, never one of the sources.
    std::optional<ArchiveWriter::FileId> m_reportId;
    PackingObserver& m_observer;
    bool m_bCancel = false;
    bool m_bArchiveFailed = false;
    double m_dTotalKB = 0;
    double m_dDoneKB = 0;
    // The size of the file just added, as it was read to its end.
    std::optional<std::uint64_t> m_nAddedBytes;
    // The upper-cased entry names stored so far, with the host file stored under each.
    std::unordered_map<std::wstring, ArchiveWriter::FileId> m_mapEntries;
};
