#include "pack/TarvokZIPWaitDlg.h"

#include "Resource.h"
#include "job/DirectoryText.h"
#include "platform/afx/UserApi.h"
#include "platform/win/FileApi.h"
#include "platform/win/StringTable.h"
#include "platform/win/Text.h"
#include "scan/MaxCount.h"

#include <ctime>

using namespace afx;

namespace {

constexpr const wchar_t* kReportEntry = L"TarvokZIP.txt";
constexpr short kProgressMax = 100;

} // namespace

CTarvokZIPWaitDlg::CTarvokZIPWaitDlg(CWnd* pParent) : CDialogEx(IDD_TARVOKZIP_WAIT, pParent) {}

CTarvokZIPWaitDlg::~CTarvokZIPWaitDlg() = default;

const MessageMap& CTarvokZIPWaitDlg::GetMessageMap() const {
    using T = CTarvokZIPWaitDlg;
    static const MessageMap map = {
        OnBnClicked<T>(IDCANCEL, &T::OnCancelRun),
    };
    return map;
}

// The Cancel button only asks; the run ends itself before its next file.
void CTarvokZIPWaitDlg::OnCancelRun() {
    m_bCancel = true;
}

std::wstring CTarvokZIPWaitDlg::DirectoryText(const ZipSource& source) const {
    return WithoutTrailingBackslashes(m_pJob->ExpandPlaceholders(source.m_strPath)) + L"\\";
}

BOOL CTarvokZIPWaitDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) {
        cancel->SetWindowTextW(win::LoadStringW(IDS_CANCEL));
    }
    if (CWnd* text = GetDlgItem(IDC_WAIT_TEXT)) {
        text->SetWindowTextW(win::LoadStringW(IDS_PACKING));
    }
    bool zip64 = false;
    for (const ZipSource& source : m_pJob->m_sources) {
        if (source.m_bSelected) {
            m_dTotalKB += source.m_dSizeKB;
            zip64 = zip64 || source.m_dSizeKB >= kZip64SourceKB;
        }
    }
    m_ctrlProgress = dynamic_cast<CProgressCtrl*>(GetDlgItem(IDC_WAIT_PROGRESS));
    if (m_ctrlProgress != nullptr) {
        m_ctrlProgress->SetRange(0, kProgressMax);
        // Named by the dialog's status, for screen readers ("Added to zip file").
        std::wstring status = win::LoadStringW(IDS_PACKING);
        while (!status.empty() && status.back() == L':') {
            status.pop_back();
        }
        m_ctrlProgress->SetAccessibleName(status);
    }
    ShowWindow(SW_SHOW);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

    ArchiveWriter archive;
    m_bArchiveFailed = !archive.Open(m_pJob->m_strTargetFile, zip64);
    if (CWnd* text = GetDlgItem(IDC_WAIT_TEXT)) {
        // While a large file is packed no event is handled: the status line still shows
        // its path once its frame comes.
        archive.SetReadingHandler([text] { text->UpdateWindow(); });
    }

    RunReport report;
    RunReport* pReport = nullptr;
    if (!m_bArchiveFailed && report.Create()) {
        pReport = &report;
        if (std::optional<ArchiveWriter::FileId> id = report.GetFileId()) {
            archive.KeepOut(*id); // the report may lie inside a source
        }
        report.Write(
            ReportHead(*m_pJob, std::time(nullptr), ReportComputerName(), ReportUserName()));
        for (const ZipSource& source : m_pJob->m_sources) {
            if (source.m_bSelected) {
                report.Write(ReportSourceText(source, DirectoryText(source),
                                              ReadMaxCount(source.m_strMaxCount)) +
                             ReportCount(source.m_nFileCount));
            }
        }
        report.Write(L"\n");
    }

    for (const ZipSource& source : m_pJob->m_sources) {
        if (m_bArchiveFailed) {
            break;
        }
        if (source.m_bSelected) {
            PackSource(archive, source, pReport);
        }
    }

    if (pReport != nullptr) {
        // A report that lost a piece is left out rather than stored as if it were whole.
        if (report.Finish() && !m_bArchiveFailed &&
            archive.AddRunFile(kReportEntry, report.OpenToRead()) ==
                ArchiveWriter::Result::ArchiveFailed) {
            m_bArchiveFailed = true;
        }
        report.Delete();
    }
    if (m_bCancel && !m_bArchiveFailed) {
        archive.Discard(); // nothing is left at the target
        OnCancel();
    } else if (m_bArchiveFailed || !archive.Close()) {
        // Nothing of an archive that is not whole is left behind.
        archive.Discard();
        EndDialog(kNotWritten);
    } else {
        OnOK();
    }
    return 1;
}

void CTarvokZIPWaitDlg::PackSource(ArchiveWriter& archive, ZipSource source, RunReport* pReport) {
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
            m_pJob->CollectFiles(directory, source.m_strMask, source.m_strMaxCount);
        if (pReport != nullptr) {
            pReport->Write(ReportCount(static_cast<std::uint32_t>(files.size())));
        }
        // The files of a folder come one after another: each is opened and asked about
        // through its folder, which is looked up once.
        win::FolderHandleScope folders;
        const std::wstring packing = win::LoadStringW(IDS_PACKING) + L"\n\n";
        std::wstring status;
        for (const std::wstring& file : files) {
            PumpMessages();
            if (m_bCancel) {
                break;
            }
            if (CWnd* text = GetDlgItem(IDC_WAIT_TEXT)) {
                status.assign(packing).append(file);
                text->SetWindowTextW(status);
            }
            bool added = AddToArchive(archive, MakeEntryName(file), file);
            if (m_bArchiveFailed) {
                break;
            }
            if (pReport != nullptr) {
                // The archive met under a stand-in name is reported under the name it gets.
                const std::wstring& shown =
                    !added && archive.IsArchive(file) ? m_pJob->m_strTargetFile : file;
                pReport->Write(ReportFileLine(added, shown));
            }
            ShowProgress(file);
        }
    } else if (pReport != nullptr) {
        pReport->Write(ReportCount(0));
    }
    if (pReport != nullptr) {
        pReport->Write(L"\n");
    }
}

bool CTarvokZIPWaitDlg::AddToArchive(ArchiveWriter& archive, const std::wstring& entryName,
                                     const std::wstring& filePath) {
    std::wstring key = win::ToUpperAscii(entryName);
    if (auto stored = m_mapEntryIndex.find(key); stored != m_mapEntryIndex.end()) {
        // The same file reached through another path is stored once; a different file whose
        // name became the same entry name cannot be stored.
        return ArchiveWriter::IdentifyFile(filePath) == stored->second;
    }
    ArchiveWriter::FileId id;
    std::uint64_t bytes = 0;
    switch (archive.AddFile(entryName, filePath, &id, &bytes)) {
    case ArchiveWriter::Result::Added:
        m_nAddedBytes = bytes;
        m_lstEntries.push_back(key);
        m_mapEntryIndex.emplace(std::move(key), id);
        return true;
    case ArchiveWriter::Result::NotAdded:
        return false;
    case ArchiveWriter::Result::ArchiveFailed:
        m_bArchiveFailed = true;
        return false;
    }
    return false;
}

void CTarvokZIPWaitDlg::PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CTarvokZIPWaitDlg::ShowProgress(const std::wstring& filePath) {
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
    if (m_dTotalKB <= 0) {
        return; // nothing was counted: the bar stays at 0
    }
    double percent = m_dDoneKB / m_dTotalKB * kProgressMax;
    int pos = percent >= kProgressMax ? kProgressMax : static_cast<int>(percent);
    if (pos != m_nLastPos) {
        m_nLastPos = pos;
        if (m_ctrlProgress != nullptr) {
            m_ctrlProgress->SetPos(pos);
        }
    }
}
