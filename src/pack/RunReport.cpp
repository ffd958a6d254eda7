/*
 * Builds the report's text and carries it into a temporary file through two buffers. The free
 * functions only compose strings that end their lines with a plain "\n"; RunReport::Write turns
 * these into CR LF and gathers UTF-16 units, which Flush writes as bytes. Create must come first,
 * and Finish before OpenToRead, since the last units stay in memory until then. One failed write
 * marks the whole report as lost, and Finish tells the caller.
 */
#include "pack/RunReport.h"

#include "Resource.h"
#include "platform/win/FileApi.h"
#include "platform/win/Format.h"
#include "platform/win/Shell.h"
#include "platform/win/StringTable.h"
#include "platform/win/System.h"
#include "platform/win/Text.h"

#include <span>

namespace {

constexpr win::DWORD kNameChars = 260;

} // namespace

RunReport::~RunReport() {
    Delete();
}

bool RunReport::Create() {
    m_hFile = win::CreateTemporaryFile();
    if (m_hFile == win::INVALID_HANDLE_VALUE) {
        return false;
    }
    m_strUnits.assign(1, u'\xFEFF'); // the byte-order mark
    return true;
}

win::HANDLE RunReport::OpenToRead() const {
    return IsOpen() ? win::ReOpenFile(m_hFile, win::GENERIC_READ, win::FILE_SHARE_READ, 0)
                    : win::INVALID_HANDLE_VALUE;
}

std::optional<ArchiveWriter::FileId> RunReport::GetFileId() const {
    return IsOpen() ? ArchiveWriter::FileId::Of(m_hFile) : std::nullopt;
}

// The size is checked only after the whole text is appended, so the buffer may grow past
// kBufferUnits. A "\r" already in the text is kept, so callers must pass bare "\n": "a\n" becomes
// the units 0061 000D 000A.
void RunReport::Write(std::wstring_view text) {
    if (!IsOpen() || m_bFailed) {
        return; // nothing after a lost piece is written: the report stays a prefix
    }
    m_strLines.clear();
    for (wchar_t c : text) {
        if (c == L'\n') {
            m_strLines.push_back(L'\r');
        }
        m_strLines.push_back(c);
    }
    win::AppendUtf16(m_strLines, m_strUnits);
    if (m_strUnits.size() >= kBufferUnits) {
        Flush();
    }
}

void RunReport::Flush() {
    if (!m_strUnits.empty() && !m_bFailed) {
        m_strBytes.clear();
        // The low byte goes first whatever the machine's own order: the mark FEFF is written as FF
        // FE.
        for (char16_t unit : m_strUnits) {
            m_strBytes.push_back(static_cast<char>(unit & 0xFF));
            m_strBytes.push_back(static_cast<char>(unit >> 8));
        }
        m_bFailed = !win::WriteFile(m_hFile, m_strBytes.data(),
                                    static_cast<win::DWORD>(m_strBytes.size()), nullptr, nullptr);
    }
    // Emptied after a failure too; m_bFailed, not the buffer, remembers the loss.
    m_strUnits.clear();
}

bool RunReport::Finish() {
    if (!IsOpen()) {
        return false;
    }
    Flush();
    return !m_bFailed;
}

void RunReport::Delete() {
    if (IsOpen()) {
        win::CloseHandle(m_hFile); // the file has no name: it is gone with its handle
        // Resetting the handle makes a second call harmless: the destructor calls this again after
        // the run has.
        m_hFile = win::INVALID_HANDLE_VALUE;
    }
}

std::wstring ReportText(std::wstring_view text) {
    std::wstring out;
    AppendReportText(text, out);
    return out;
}

void AppendReportText(std::wstring_view text, std::wstring& out) {
    // Only the part appended here is cleaned, so tabs and line ends the caller already put into
    // `out` survive.
    std::size_t start = out.size();
    out.append(text);
    for (wchar_t& c : std::span(out).subspan(start)) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
            c = L'\uFFFD';
        }
    }
    win::MakeValidUnicode(out, start);
}

std::wstring ReportHead(const ZipJob& job, std::time_t now,
                        const std::optional<std::wstring>& computer,
                        const std::optional<std::wstring>& user) {
    std::tm local{};
    if (const std::tm* converted = std::localtime(&now)) { // the C runtime's, one thread
        local = *converted;
    }
    wchar_t date[64];
    std::wcsftime(date, sizeof date / sizeof date[0], L"%d.%m.%Y %H:%M:%S\n", &local);
    std::wstring head = date;
    if (computer) {
        head += L"PC: " + ReportText(*computer) + L"\n";
    }
    if (user) {
        head += L"User: " + ReportText(*user) + L"\n";
    }
    head += L"\n%DATEN%: " + ReportText(job.m_strDataDir) + L"\n";
    if (job.m_bShowTarvokDir) {
        head += L"%TARVOK%: " + ReportText(job.m_strTarvokDir) + L"\n";
    }
    if (job.m_bShowAppData && !job.m_bClassic) {
        head += L"%APPDATA%: " + ReportText(job.m_strAppDataDir) + L"\n";
    }
    return head + L"\n";
}

std::wstring ReportSourceText(const ZipSource& source, const std::wstring& directory, int limit) {
    std::wstring text = ReportText(source.m_strLabel) + L": " + ReportText(directory) +
                        ReportText(source.m_strMask);
    // A limit of 0 adds nothing. With label "A", directory "D:\x\", mask "*.txt" and limit 5 the
    // text is "A: D:\x\*.txt, Max:5"; the directory must bring its own trailing backslash.
    if (limit != 0) {
        text += L", Max:" + std::to_wstring(limit);
    }
    return text;
}

std::wstring ReportCount(std::uint32_t count) {
    return L"  (" + win::LoadStringW(IDS_NUMBER_OF_FILES) + L": " + std::to_wstring(count) + L")\n";
}

std::wstring ReportFileLine(bool added, const std::wstring& path) {
    std::wstring line;
    // The 8 covers the longest frame: seven characters of "Error:\t" and the line end.
    line.reserve(path.size() + 8);
    line.append(added ? L"\t" : L"Error:\t");
    AppendReportText(path, line);
    line.push_back(L'\n');
    return line;
}

std::optional<std::wstring> ReportComputerName() {
    wchar_t name[kNameChars];
    // Passed in as the buffer's capacity, terminator included. A name that does not fit makes the
    // call fail, and ReportHead then leaves its line out.
    win::DWORD size = kNameChars;
    if (!win::GetComputerNameExW(win::ComputerNameDnsFullyQualified, name, &size)) {
        return std::nullopt;
    }
    return std::wstring(name);
}

std::optional<std::wstring> ReportUserName() {
    wchar_t name[kNameChars];
    win::DWORD size = kNameChars;
    if (!win::GetUserNameW(name, &size)) {
        return std::nullopt;
    }
    return std::wstring(name);
}
