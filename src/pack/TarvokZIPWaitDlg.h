#pragma once

#include "job/ZipJob.h"
#include "pack/ArchiveWriter.h"
#include "pack/RunReport.h"
#include "platform/afx/Dialog.h"
#include "platform/afx/ProgressCtrl.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The progress dialog that carries out one packing run inside OnInitDialog: every selected
// source in job order, the run report last, a Cancel button that takes effect before the next
// file. Ends with IDOK, IDCANCEL, or kNotWritten when the archive could not be written.
class CTarvokZIPWaitDlg : public afx::CDialogEx {
public:
    static constexpr int kNotWritten = 3;
    // Sources whose last count reached this many kB may hold files that need ZIP64.
    static constexpr double kZip64SourceKB = 4000000;

    explicit CTarvokZIPWaitDlg(afx::CWnd* pParent = nullptr);
    ~CTarvokZIPWaitDlg() override;

    afx::BOOL OnInitDialog() override;

    ZipJob* m_pJob = nullptr;

protected:
    const afx::MessageMap& GetMessageMap() const override;
    void OnCancelRun();

private:
    void PackSource(ArchiveWriter& archive, ZipSource source, RunReport* pReport);
    bool AddToArchive(ArchiveWriter& archive, const std::wstring& entryName,
                      const std::wstring& filePath);
    std::wstring DirectoryText(const ZipSource& source) const;
    void PumpMessages();
    void ShowProgress(const std::wstring& filePath);
    bool Stopped() const { return m_bCancel || m_bArchiveFailed; }

    bool m_bCancel = false;
    double m_dTotalKB = 0;
    double m_dDoneKB = 0;
    int m_nLastPos = 0;
    // The size of the file just added, as it was read to its end.
    std::optional<std::uint64_t> m_nAddedBytes;
    std::vector<std::wstring> m_lstEntries;
    // The same names, for a quick lookup, with the host file stored under each.
    std::unordered_map<std::wstring, ArchiveWriter::FileId> m_mapEntryIndex;
    afx::CProgressCtrl* m_ctrlProgress = nullptr;
    bool m_bArchiveFailed = false;
};
