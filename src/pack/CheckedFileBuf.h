#pragma once

#include "pack/ArchiveWriter.h"
#include "platform/win/FileApi.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ios>
#include <optional>
#include <streambuf>

// Reads one file for the archive and makes sure that it is read whole: a read error, or an
// end before the size the file had when it was opened, raises an exception inside Poco's
// copy, so that the entry is never completed. Without ZIP64 the same happens to a file that
// grows past what such an archive can hold, and to an entry whose written bytes (`written`)
// reach the limit, which only an injected limit (ArchiveFaults) can make happen; an injected
// read failure breaks off after the bytes it allows. The reading handler is asked before each
// piece and breaks the read off the same way when it asks to stop.
class CheckedFileBuf : public std::streambuf {
public:
    // With `readLimit`, a file that grows past it while it is read breaks off too (TooLarge).
    CheckedFileBuf(win::HANDLE file, const win::BY_HANDLE_FILE_INFORMATION& atStart, bool zip64,
                   std::function<std::uint64_t()> written,
                   const ArchiveWriter::ReadingHandler* reading,
                   const ArchiveWriter::FileFaults& faults,
                   std::optional<std::uint64_t> readLimit = std::nullopt)
        : m_hFile(file), m_atStart(atStart), m_nExpected(FileSizeOf(atStart)), m_bZip64(zip64),
          m_fnWritten(std::move(written)), m_pReading(reading), m_nFailAfter(faults.readableBytes),
          m_nEntryLimit(faults.entryLimit), m_nReadLimit(readLimit) {}
    ~CheckedFileBuf() override { win::CloseHandle(m_hFile); }
    CheckedFileBuf(const CheckedFileBuf&) = delete;
    CheckedFileBuf& operator=(const CheckedFileBuf&) = delete;

    // The size that a file's information gives.
    static std::uint64_t FileSizeOf(const win::BY_HANDLE_FILE_INFORMATION& info) {
        return win::JoinHalves(info.nFileSizeHigh, info.nFileSizeLow);
    }
    // How far deflate's output may lag behind its input: what it holds back before it writes.
    static constexpr std::uint64_t kDeflateLag = 1 << 20;
    // Without ZIP64 an entry's compressed and uncompressed sizes must both stay below 4 GiB.
    static bool FitsWithoutZip64(std::uint64_t bytes) {
        return DeflateBound(bytes) < ArchiveWriter::kZip64Size - kDeflateLag;
    }

    bool Failed() const { return m_bFailed; }
    bool Stopped() const { return m_bStopped; }
    bool TooLarge() const { return m_bTooLarge; }
    // The file was written over in place while it was read: same size, another time.
    bool Rewritten() const { return m_bRewritten; }
    const win::BY_HANDLE_FILE_INFORMATION& AtStart() const { return m_atStart; }

    // Reads the file once more from its start, as it is now.
    bool Restart() {
        if (!win::SetFilePointerEx(m_hFile, {0}, nullptr, win::FILE_BEGIN) ||
            !win::GetFileInformationByHandle(m_hFile, &m_atStart)) {
            return false;
        }
        m_nExpected = FileSizeOf(m_atStart);
        m_nRead = 0;
        m_bFailed = m_bStopped = m_bRewritten = m_bTooLarge = false;
        setg(nullptr, nullptr, nullptr);
        return true;
    }
    std::uint64_t BytesRead() const { return m_nRead; }
    // The file may grow past the limit it was given from now on.
    void DropReadLimit() { m_nReadLimit.reset(); }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (m_nEntryLimit && m_fnWritten() >= *m_nEntryLimit) {
            Fail(); // the entry would need ZIP64
        }
        if (m_pReading != nullptr && *m_pReading && !(*m_pReading)(m_nRead)) {
            m_bStopped = true;
            Fail();
        }
        std::size_t want = sizeof m_aBuffer;
        if (m_nFailAfter && m_nRead >= *m_nFailAfter) {
            Fail();
        }
        if (m_nFailAfter) {
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *m_nFailAfter - m_nRead));
        }
        win::DWORD n = 0;
        if (!win::ReadFile(m_hFile, m_aBuffer, static_cast<win::DWORD>(want), &n, nullptr)) {
            Fail();
        }
        if (n == 0) {
            if (m_nRead < m_nExpected) {
                Fail(); // the file shrank while it was read
            }
            // Written over in place meanwhile (as a database rewrites its pages): what was read
            // mixes two states of the file. A file that only grew was read up to a moment.
            win::BY_HANDLE_FILE_INFORMATION now;
            if (!win::GetFileInformationByHandle(m_hFile, &now) ||
                (FileSizeOf(now) == m_nExpected &&
                 (!Same(now.ftLastWriteTime, m_atStart.ftLastWriteTime) ||
                  !Same(now.ftCreationTime, m_atStart.ftCreationTime)))) {
                m_bRewritten = true;
                Fail();
            }
            return traits_type::eof();
        }
        m_nRead += static_cast<std::uint64_t>(n);
        if (!m_bZip64 && !FitsWithoutZip64(m_nRead)) {
            Fail(); // it grew past what an archive without ZIP64 can hold
        }
        if (m_nReadLimit && m_nRead > *m_nReadLimit) {
            m_bTooLarge = true;
            Fail();
        }
        setg(m_aBuffer, m_aBuffer, m_aBuffer + n);
        return traits_type::to_int_type(m_aBuffer[0]);
    }

private:
    [[noreturn]] void Fail() {
        m_bFailed = true;
        throw std::ios_base::failure("the file could not be read whole");
    }

    static bool Same(const win::FILETIME& a, const win::FILETIME& b) {
        return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
    }

    win::HANDLE m_hFile;
    win::BY_HANDLE_FILE_INFORMATION m_atStart;
    std::uint64_t m_nExpected;
    bool m_bZip64;
    std::function<std::uint64_t()> m_fnWritten;
    const ArchiveWriter::ReadingHandler* m_pReading;
    std::optional<std::uint64_t> m_nFailAfter;
    std::optional<std::uint64_t> m_nEntryLimit;
    std::optional<std::uint64_t> m_nReadLimit;
    std::uint64_t m_nRead = 0;
    bool m_bFailed = false;
    bool m_bStopped = false;
    bool m_bRewritten = false;
    bool m_bTooLarge = false;
    char m_aBuffer[1 << 16];
};
