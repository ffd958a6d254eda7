#include "pack/PackingRun.h"

#include "job/DirectoryText.h"
#include "platform/win/FileApi.h"
#include "platform/win/StandInName.h"
#include "platform/win/Text.h"
#include "scan/MaxCount.h"

#include <chrono>
#include <ctime>
#include <cwctype>
#include <functional>
#include <utility>
#include <vector>

namespace {

// How long the run waits for news of the file in hand before it asks its observer anyway.
constexpr std::chrono::milliseconds kLookInterval{50};
// How often the observer hears of the progress at most: once a frame of a 60 Hz screen.
constexpr std::chrono::microseconds kProgressInterval{16667};

// The hash of MakeEntryName(path) with its ASCII letters upper-cased, made without a copy of
// the path. A name whose bytes MakeEntryName mends may get a hash of its own where its entry
// name is that of another: that costs it its deflate ahead, never its entry (PackingRun).
std::size_t EntryKeyHash(const std::wstring& path) {
    std::size_t at = path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0]) ? 2 : 0;
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    if (at == 2) {
        hash = (hash ^ static_cast<std::uint64_t>(win::ToUpperAscii(path[0]))) * 1099511628211ull;
    }
    while (at < path.size() && path[at] == L'\\') {
        ++at;
    }
    for (; at < path.size(); ++at) {
        hash = (hash ^ static_cast<std::uint64_t>(win::ToUpperAscii(path[at]))) * 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

} // namespace

PackingRun::PackingRun(const ZipJob& job, PackingObserver& observer, int workers,
                       DeflateAhead::Memory memory, bool pieces)
    : m_job(job), m_nWorkers(workers), m_memory(memory), m_bPieces(pieces), m_observer(observer),
      m_dTotalKB(job.SelectedTotals().m_dSizeKB) {}

bool PackingRun::DefaultPieces() {
    return DeflateAhead::UsableProcessors() >= kPiecesProcessors;
}

int PackingRun::DefaultWorkers() {
    int processors = DeflateAhead::UsableProcessors();
    return processors > 1 ? processors : 0;
}

bool PackingRun::AskToStop() {
    m_bCancel = m_bCancel || m_observer.StopRequested(); // once asked to stop, it stays so
    return m_bCancel;
}

void PackingRun::TellProgress(double doneKB, bool always) {
    auto now = std::chrono::steady_clock::now();
    if (always || now - m_tLastTold >= kProgressInterval) {
        m_tLastTold = now;
        m_observer.Progressed(doneKB, m_dTotalKB);
    }
}

bool PackingRun::Looked(std::uint64_t bytesRead) {
    TellProgress(m_dDoneKB + static_cast<double>(bytesRead) / 1024);
    return !AskToStop();
}

std::wstring PackingRun::DirectoryText(const ZipSource& source) const {
    return WithoutTrailingBackslashes(m_job.ExpandPlaceholders(source.m_strPath)) + L"\\";
}

PackingRun::Result PackingRun::Run() {
    bool zip64 = false;
    std::vector<const ZipSource*> selected;
    for (const ZipSource& source : m_job.m_sources) {
        zip64 = zip64 || (source.m_bSelected && source.m_dSizeKB >= kZip64SourceKB);
        if (source.m_bSelected) {
            selected.push_back(&source);
        }
    }
    ArchiveWriter archive;
    m_bArchiveFailed = !archive.Open(m_job.m_strTargetFile, zip64);
    archive.SetPieces(m_bPieces);
    // Within a file the observer hears of every piece read and can stop the run there.
    archive.SetReadingHandler([this](std::uint64_t bytesRead) { return Looked(bytesRead); });

    RunReport report;
    RunReport* pReport = nullptr;
    if (!m_bArchiveFailed && report.Create()) {
        pReport = &report;
        m_reportId = report.GetFileId();
        if (m_reportId) {
            archive.KeepOut(*m_reportId); // the report may lie inside a source
        }
        report.Write(ReportHead(m_job, std::time(nullptr), ReportComputerName(), ReportUserName()));
        for (const ZipSource* source : selected) {
            report.Write(ReportSourceText(*source, DirectoryText(*source),
                                          ReadMaxCount(source->m_strMaxCount)) +
                         ReportCount(source->m_nFileCount));
        }
        report.Write(L"\n");
    }

    {
        // The workers know what the archive keeps out, the report included.
        std::optional<DeflateAhead> ahead;
        if (!m_bArchiveFailed && m_nWorkers > 0) {
            ahead.emplace(archive, m_nWorkers, m_memory);
            if (ahead->Workers() == 0) {
                ahead.reset(); // no thread to be had: the run reads every file itself
            }
        }
        DeflateAhead* pAhead = ahead ? &*ahead : nullptr;
        // The next source's files are collected before this one is packed, and handed out a
        // window ahead of the writer, so that the workers go on across the sources.
        std::optional<SourceFiles> next;
        if (!selected.empty() && !Stopped()) {
            next = CollectSource(*selected.front(), pAhead);
            AskToStop();
        }
        for (std::size_t i = 0; i < selected.size() && !Stopped(); ++i) {
            SourceFiles files = std::move(*next);
            next.reset();
            if (i + 1 < selected.size()) {
                next = CollectSource(*selected[i + 1], pAhead);
                if (AskToStop()) {
                    break;
                }
            } else {
                m_bAllCollected = true;
                if (pAhead != nullptr) {
                    HandOut(*pAhead); // the workers hear the end once the rest is handed out
                }
            }
            PackSource(archive, pAhead, *selected[i], files, pReport);
        }
        m_lstPending.clear(); // what was not handed out goes with its source's files
    }                         // the workers stop here, whatever they hold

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
    // Asked once more: a Cancel that came while the run waited on a file, and that its watcher
    // no longer waits for, leaves nothing either.
    if (AskToStop() && !m_bArchiveFailed) {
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

PackingRun::SourceFiles PackingRun::CollectSource(const ZipSource& source, DeflateAhead* ahead) {
    SourceFiles collected;
    collected.directory = DirectoryText(source);
    collected.limit = ReadMaxCount(source.m_strMaxCount);
    collected.exists = win::PathIsDirectoryW(collected.directory.c_str());
    collected.first = m_nCollected;
    if (!collected.exists) {
        return collected;
    }
    // The sizes let the workers take up large files early. Where large files are deflated in
    // pieces by every worker at once, where they come matters little, and the sizes would cost
    // the writer's thread a question per file on a host whose listing holds none.
    if (ahead != nullptr && !m_bPieces) {
        collected.files =
            ZipJob::CollectFiles(collected.directory, source.m_strMask, source.m_strMaxCount,
                                 collected.sizes, m_observer.StopToken());
    } else {
        collected.files = ZipJob::CollectFiles(collected.directory, source.m_strMask,
                                               source.m_strMaxCount, m_observer.StopToken());
        if (ahead != nullptr) {
            collected.sizes.assign(collected.files.size(), 0); // not known: in order
        }
    }
    // Where the temporary folder cannot make files without a name, the report has a hidden
    // stand-in name there: it is the run's own file, neither packed nor reported.
    for (std::size_t i = collected.files.size(); m_reportId && i-- > 0;) {
        const std::wstring& file = collected.files[i];
        if (win::IsStandInName(file) && ArchiveWriter::IdentifyFile(file) == m_reportId) {
            collected.files.erase(collected.files.begin() + static_cast<std::ptrdiff_t>(i));
            collected.sizes.erase(collected.sizes.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    m_nCollected += collected.files.size();
    if (ahead != nullptr && !collected.files.empty()) {
        // The lists' buffers stay where they are while the lists are moved, and live until the
        // writer is through with the source, by when its files have all been handed out.
        const std::wstring* begin = collected.files.data();
        m_lstPending.push_back({begin, begin + collected.files.size(), collected.sizes.data()});
        HandOut(*ahead);
    }
    return collected;
}

void PackingRun::HandOut(DeflateAhead& ahead) {
    // Refilled once half the window is taken, in one go: workers that wait for files are woken
    // for a batch of them, not for each file the writer stores.
    if (m_nHandedOut > m_nWriterAt + m_memory.files / 2) {
        return;
    }
    while (m_nHandedOut < m_nWriterAt + m_memory.files && !m_lstPending.empty()) {
        Pending& pending = m_lstPending.front();
        const std::wstring& file = *pending.next;
        // A name met before is stored once at most: its file is only identified.
        bool first = m_setHandedOut.insert(EntryKeyHash(file)).second;
        m_lstHandOut.push_back({file, first, *pending.size++});
        ++m_nHandedOut;
        if (++pending.next == pending.end) {
            m_lstPending.pop_front();
        }
    }
    ahead.Add(m_lstHandOut); // at once: the workers' lock is taken once for all of them
    if (m_lstPending.empty() && m_bAllCollected && !std::exchange(m_bEndTold, true)) {
        ahead.EndOfFiles();
    }
}

void PackingRun::PackSource(ArchiveWriter& archive, DeflateAhead* ahead, const ZipSource& source,
                            const SourceFiles& files, RunReport* pReport) {
    if (pReport != nullptr) {
        pReport->Write(ReportSourceText(source, files.directory, files.limit));
        pReport->Write(ReportCount(static_cast<std::uint32_t>(files.files.size())));
    }
    // The files of a folder come one after another: each is opened and asked about through
    // its folder, which is looked up once.
    win::FolderHandleScope folders(m_observer.StopToken());
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        const std::wstring& file = files.files[i];
        if (AskToStop()) {
            break;
        }
        m_observer.FileStarted(file);
        m_nWriterAt = files.first + i;
        if (ahead != nullptr) {
            HandOut(*ahead);
        }
        bool added = AddToArchive(archive, ahead, files.first + i, file);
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
    if (pReport != nullptr) {
        pReport->Write(L"\n");
    }
    if (!Stopped()) {
        TellProgress(m_dDoneKB, true); // where the source ends, held back or not
    }
}

bool PackingRun::HearOut(DeflateAhead& ahead, std::size_t index, DeflateAhead::News& news) {
    std::size_t seen = 0;
    for (;;) {
        news = ahead.Wait(index, seen, kLookInterval);
        for (std::uint64_t bytesRead : news.looks) {
            ++seen;
            if (!Looked(bytesRead)) {
                return false;
            }
        }
        if (news.done) {
            return true;
        }
        // A worker that waits on a slow disk does not keep the observer from stopping the run.
        if (news.looks.empty() && AskToStop()) {
            return false;
        }
    }
}

bool PackingRun::AddToArchive(ArchiveWriter& archive, DeflateAhead* ahead, std::size_t index,
                              const std::wstring& filePath) {
    using Outcome = ArchiveWriter::DeflatedFile::Outcome;
    // What the workers hold of the file counts until it is given back, after the deflated
    // file below has been stored.
    DeflateAhead::News news;
    struct LetGo {
        DeflateAhead* ahead;
        std::size_t index;
        DeflateAhead::News& news;
        ~LetGo() {
            if (ahead != nullptr) {
                ahead->LetGo(index, news.done ? &*news.done : nullptr);
            }
        }
    } letGo{ahead, index, news};
    std::optional<ArchiveWriter::DeflatedFile>& deflated = news.done;
    if (ahead != nullptr && !HearOut(*ahead, index, news)) {
        return false; // m_bCancel is set: the run ends
    }
    if (news.key.empty()) {
        news.entryName = MakeEntryName(filePath);
        news.key = win::ToUpperAscii(news.entryName);
    }
    const std::wstring& entryName = news.entryName;
    std::wstring& key = news.key;
    if (auto stored = m_mapEntries.find(key); stored != m_mapEntries.end()) {
        // The same file reached through another path is stored once; a different file whose
        // name became the same entry name cannot be stored.
        if (deflated && deflated->identified) {
            return deflated->outcome != Outcome::NotAdded && deflated->id == stored->second;
        }
        return ArchiveWriter::IdentifyFile(filePath) == stored->second;
    }
    ArchiveWriter::FileId id;
    std::uint64_t bytes = 0;
    ArchiveWriter::Result result = ArchiveWriter::Result::NotAdded;
    if (!deflated || deflated->outcome == Outcome::ForAddFile) {
        result = archive.AddFile(entryName, filePath, &id, &bytes);
    } else if (deflated->outcome == Outcome::InMemory) {
        result = archive.AddDeflated(entryName, *deflated);
        id = deflated->id;
        bytes = deflated->bytes;
    }
    switch (result) {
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
        bytes = win::JoinHalves(data.nFileSizeHigh, data.nFileSizeLow);
    }
    m_dDoneKB += static_cast<double>(bytes) / 1024;
    TellProgress(m_dDoneKB);
}
