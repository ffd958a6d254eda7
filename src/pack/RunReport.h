#pragma once

#include "job/ZipJob.h"
#include "pack/ArchiveWriter.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// The run report: a temporary UTF-16 little-endian file with byte-order mark and CR LF line
// ends, added to the archive as its last entry. The file has no name: nothing of it is left,
// however the run ends, and no other user can block or guess it.
class RunReport {
public:
    RunReport() = default;
    ~RunReport();
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    // Creates the temporary file; false when none can be made (the run goes on without it).
    bool Create();
    bool IsOpen() const { return m_hFile != win::INVALID_HANDLE_VALUE; }
    // Appends text; every "\n" becomes CR LF. Text is gathered and written in large pieces; a
    // failed write is remembered and nothing is written after it.
    void Write(std::wstring_view text);
    // Writes what is gathered; false when anything written was lost. The file stays open, so
    // that Delete removes exactly it.
    bool Finish();
    // Deletes the file (after it was added to the archive).
    void Delete();
    // A handle that reads the file from its start, for the archive to store; the caller
    // closes it. INVALID_HANDLE_VALUE without a file.
    win::HANDLE OpenToRead() const;
    // The file itself, so that the run never stores it as one of its sources.
    std::optional<ArchiveWriter::FileId> GetFileId() const;

private:
    static constexpr std::size_t kBufferUnits = 32 * 1024;

    void Flush();

    win::HANDLE m_hFile = win::INVALID_HANDLE_VALUE;
    bool m_bFailed = false;
    std::u16string m_strUnits; // text not written yet
    std::wstring m_strLines;   // for reuse: the text being written, with CR LF
    std::string m_strBytes;    // for reuse: the units as little-endian bytes
};

// Text as the report holds it: control characters and what is no Unicode character become
// U+FFFD, so that no name or setting can break a line of the report or its encoding.
std::wstring ReportText(std::wstring_view text);
// The same, appended to `out`.
void AppendReportText(std::wstring_view text, std::wstring& out);

// The head: date and time, computer, user and the job's directories.
std::wstring ReportHead(const ZipJob& job, std::time_t now,
                        const std::optional<std::wstring>& computer,
                        const std::optional<std::wstring>& user);
// "Label: D:\dir\mask[, Max:n]" of a summary line or a detail head, without the count.
std::wstring ReportSourceText(const ZipSource& source, const std::wstring& directory, int limit);
// "  (Number of files:: n)" with the line end.
std::wstring ReportCount(std::uint32_t count);
// A file line: "Error:" when the file was not added, a tab, the path, the line end.
std::wstring ReportFileLine(bool added, const std::wstring& path);
// The computer's and the user's name, when they can be read.
std::optional<std::wstring> ReportComputerName();
std::optional<std::wstring> ReportUserName();
