#include "pack/PackingRun.h"

#include "job/DirectoryText.h"
#include "platform/win/FileApi.h"
#include "platform/win/Text.h"
#include "scan/MaxCount.h"

#include <ctime>
#include <string_view>
#include <vector>

namespace {

// ".~<random>.tmp", the hidden name of a file that its file system could not make unnamed.
bool IsStandInName(const std::wstring& path) {
    std::wstring_view name(path);
    name.remove_prefix(name.find_last_of(L'\\') + 1);
    return name.starts_with(L".~") && name.ends_with(L".tmp");
}

} // namespace

PackingRun::PackingRun(const ZipJob& job, PackingObserver& observer)
    : m_job(job), m_observer(observer) {
    for (const ZipSource& source : m_job.m_sources) {
        if (source.m_bSelected) {
            m_dTotalKB += source.m_dSizeKB;
        }
    }
}

bool PackingRun::AskToStop() {
    m_bCancel = m_bCancel || m_observer.StopRequested(); // once asked to stop, it stays so
    return m_bCancel;
}

std::wstring PackingRun::DirectoryText(const ZipSource& source) const {
    return WithoutTrailingBackslashes(m_job.ExpandPlaceholders(source.m_strPath)) + L"\\";
}

PackingRun::Result PackingRun::Run() {
    bool zip64 = false;
    for (const ZipSource& source : m_job.m_sources) {
        zip64 = zip64 || (source.m_bSelected && source.m_dSizeKB >= kZip64SourceKB);
    }
    ArchiveWriter archive;
    m_bArchiveFailed = !archive.Open(m_job.m_strTargetFile, zip64);
    // Within a file the observer hears of every piece read and can stop the run there.
    archive.SetReadingHandler([this](std::uint64_t bytesRead) {
        m_observer.Progressed(m_dDoneKB + static_cast<double>(bytesRead) / 1024, m_dTotalKB);
        return !AskToStop();
    });

    RunReport report;
    RunReport* pReport = nullptr;
    if (!m_bArchiveFailed && report.Create()) {
        pReport = &report;
        m_reportId = report.GetFileId();
        if (m_reportId) {
            archive.KeepOut(*m_reportId); // the report may lie inside a source
        }
        report.Write(ReportHead(m_job, std::time(nullptr), ReportComputerName(), ReportUserName()));
        for (const ZipSource& source : m_job.m_sources) {
            if (source.m_bSelected) {
                report.Write(ReportSourceText(source, DirectoryText(source),
                                              ReadMaxCount(source.m_strMaxCount)) +
                             ReportCount(source.m_nFileCount));
            }
        }
        report.Write(L"\n");
    }

    for (const ZipSource& source : m_job.m_sources) {
        if (Stopped()) {
            break;
        }
        if (source.m_bSelected) {
            PackSource(archive, source, pReport);
        }
    }

    // A report that could not even be begun is missing as much as one lost on the way.
    bool reportLost = pReport == nullptr;
    if (pReport != nullptr) {
        // A report that lost a piece is left out rather than stored as if it were whole; the
        // user is told, since support will look for it.
        if (!Stopped()) {
            ArchiveWriter::Result stored = ArchiveWriter::Result::NotAdded;
            if (report.Finish()) {
                // The report is no part of the counted sources: it moves no progress.
                archive.SetReadingHandler([this](std::uint64_t) { return !AskToStop(); });
                stored = archive.AddRunFile(kReportEntry, report.OpenToRead());
            }
            m_bArchiveFailed = stored == ArchiveWriter::Result::ArchiveFailed;
            reportLost = stored == ArchiveWriter::Result::NotAdded;
        }
        report.Delete();
    }
    if (m_bCancel && !m_bArchiveFailed) {
        archive.Discard(); // nothing is left at the target
        return Result::Cancelled;
    }
    if (m_bArchiveFailed || !archive.Close()) {
        // Nothing of an archive that is not whole is left behind.
        archive.Discard();
        return Result::NotWritten;
    }
    return reportLost ? Result::FinishedWithoutReport : Result::Finished;
}

void PackingRun::PackSource(ArchiveWriter& archive, ZipSource source, RunReport* pReport) {
    if (Stopped() || !source.m_bSelected) {
        return;
    }
    std::wstring directory = DirectoryText(source);
    int limit = ReadMaxCount(source.m_strMaxCount);
    if (pReport != nullptr) {
        pReport->Write(ReportSourceText(source, directory, limit));
    }
    if (win::PathIsDirectoryW(directory.c_str())) {
        std::vector<std::wstring> files =
            ZipJob::CollectFiles(directory, source.m_strMask, source.m_strMaxCount);
        // Where the temporary folder cannot make files without a name, the report has a hidden
        // stand-in name there: it is the run's own file, neither packed nor reported.
        std::erase_if(files, [this](const std::wstring& file) {
            return m_reportId && IsStandInName(file) &&
                   ArchiveWriter::IdentifyFile(file) == m_reportId;
        });
        if (pReport != nullptr) {
            pReport->Write(ReportCount(static_cast<std::uint32_t>(files.size())));
        }
        // The files of a folder come one after another: each is opened and asked about
        // through its folder, which is looked up once.
        win::FolderHandleScope folders;
        for (const std::wstring& file : files) {
            if (AskToStop()) {
                break;
            }
            m_observer.FileStarted(file);
            bool added = AddToArchive(archive, MakeEntryName(file), file);
            if (Stopped()) {
                break;
            }
            if (pReport != nullptr) {
                // The archive met under a stand-in name is reported under the name it gets.
                const std::wstring& shown =
                    !added && archive.IsArchive(file) ? m_job.m_strTargetFile : file;
                pReport->Write(ReportFileLine(added, shown));
            }
            CountHandled(file);
        }
    } else if (pReport != nullptr) {
        pReport->Write(ReportCount(0));
    }
    if (pReport != nullptr) {
        pReport->Write(L"\n");
    }
}

bool PackingRun::AddToArchive(ArchiveWriter& archive, const std::wstring& entryName,
                              const std::wstring& filePath) {
    std::wstring key = win::ToUpperAscii(entryName);
    if (auto stored = m_mapEntries.find(key); stored != m_mapEntries.end()) {
        // The same file reached through another path is stored once; a different file whose
        // name became the same entry name cannot be stored.
        return ArchiveWriter::IdentifyFile(filePath) == stored->second;
    }
    ArchiveWriter::FileId id;
    std::uint64_t bytes = 0;
    switch (archive.AddFile(entryName, filePath, &id, &bytes)) {
    case ArchiveWriter::Result::Added:
        m_nAddedBytes = bytes;
        m_mapEntries.emplace(std::move(key), id);
        return true;
    case ArchiveWriter::Result::NotAdded:
    case ArchiveWriter::Result::Stopped: // m_bCancel is set: the run ends
        return false;
    case ArchiveWriter::Result::ArchiveFailed:
        m_bArchiveFailed = true;
        return false;
    }
    return false;
}

void PackingRun::CountHandled(const std::wstring& filePath) {
    // A file just added was read to its end: that is its size after it was handled. Any other
    // file is asked.
    std::uint64_t bytes = 0;
    if (m_nAddedBytes) {
        bytes = *m_nAddedBytes;
        m_nAddedBytes.reset();
    } else if (win::WIN32_FILE_ATTRIBUTE_DATA data;
               win::GetFileAttributesExW(filePath.c_str(), win::GetFileExInfoStandard, &data)) {
        bytes = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    m_dDoneKB += static_cast<double>(bytes) / 1024;
    m_observer.Progressed(m_dDoneKB, m_dTotalKB);
}
