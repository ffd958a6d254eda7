#include "pack/ArchiveWriter.h"

#include "platform/win/Paths.h"
#include "platform/win/Text.h"

#include <Poco/DateTime.h>
#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/ZipException.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <istream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<std::uint64_t> g_failReadAfter;

// Reads one file for the archive and makes sure that it is read whole: a read error, or an
// end before the size the file had when it was opened, raises an exception inside Poco's
// copy, so that the entry is never completed.
class CheckedFileBuf : public std::streambuf {
public:
    CheckedFileBuf(int fd, std::uint64_t expectedSize, bool zip64)
        : m_fd(fd), m_expected(expectedSize), m_zip64(zip64), m_failAfter(g_failReadAfter) {
        g_failReadAfter.reset();
    }
    ~CheckedFileBuf() override { close(m_fd); }
    CheckedFileBuf(const CheckedFileBuf&) = delete;
    CheckedFileBuf& operator=(const CheckedFileBuf&) = delete;

    bool Failed() const { return m_bFailed; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        std::size_t want = sizeof m_buffer;
        if (m_failAfter && m_read >= *m_failAfter) {
            Fail();
        }
        if (m_failAfter) {
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *m_failAfter - m_read));
        }
        ssize_t n = 0;
        do {
            n = read(m_fd, m_buffer, want);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            Fail();
        }
        if (n == 0) {
            if (m_read < m_expected) {
                Fail(); // the file shrank while it was read
            }
            return traits_type::eof();
        }
        m_read += static_cast<std::uint64_t>(n);
        if (!m_zip64 && m_read >= ArchiveWriter::kZip64FileSize) {
            Fail(); // it grew past what an archive without ZIP64 can hold
        }
        setg(m_buffer, m_buffer, m_buffer + n);
        return traits_type::to_int_type(m_buffer[0]);
    }

private:
    [[noreturn]] void Fail() {
        m_bFailed = true;
        throw std::ios_base::failure("the file could not be read whole");
    }

    int m_fd;
    std::uint64_t m_expected;
    bool m_zip64;
    std::optional<std::uint64_t> m_failAfter;
    std::uint64_t m_read = 0;
    bool m_bFailed = false;
    char m_buffer[1 << 16];
};

// The modification time as local time: ZIP readers take the stored time as local time.
Poco::DateTime LocalTime(const struct stat& st) {
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    // ZIP's DOS time starts in 1980.
    if (local.tm_year < 80) {
        return Poco::DateTime(1980, 1, 1);
    }
    return Poco::DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, std::min(local.tm_sec, 59));
}

} // namespace

struct ArchiveWriter::State {
    std::string hostPath;
    std::ofstream out;
    std::unique_ptr<Poco::Zip::Compress> compress;
    dev_t targetDevice = 0;
    ino_t targetInode = 0;
    bool zip64 = false;
    bool failed = false;
};

ArchiveWriter::ArchiveWriter() = default;

ArchiveWriter::~ArchiveWriter() {
    if (m_p && m_p->out.is_open()) {
        Discard();
    }
}

void ArchiveWriter::FailNextReadAfter(std::optional<std::uint64_t> bytes) {
    g_failReadAfter = bytes;
}

bool ArchiveWriter::HasFailed() const {
    return !m_p || m_p->failed;
}

bool ArchiveWriter::Open(const std::wstring& targetFile, bool zip64) {
    m_p = std::make_unique<State>();
    m_p->zip64 = zip64;
    std::optional<std::string> host = win::ToHostPath(targetFile);
    if (!host) {
        m_p->failed = true;
        return false;
    }
    m_p->hostPath = *host;
    m_p->out.open(m_p->hostPath, std::ios::binary | std::ios::out | std::ios::trunc);
    struct stat st {};
    if (!m_p->out || stat(m_p->hostPath.c_str(), &st) != 0) {
        m_p->failed = true;
        return false;
    }
    m_p->targetDevice = st.st_dev;
    m_p->targetInode = st.st_ino;
    try {
        m_p->compress = std::make_unique<Poco::Zip::Compress>(m_p->out, true, zip64);
    } catch (...) {
        m_p->failed = true;
        return false;
    }
    return true;
}

ArchiveWriter::Result ArchiveWriter::AddFile(const std::wstring& entryName,
                                             const std::wstring& filePath) {
    if (HasFailed() || !m_p->compress) {
        return Result::ArchiveFailed;
    }
    std::optional<std::string> host = win::ToHostPath(filePath);
    if (!host) {
        return Result::NotAdded;
    }
    // Non-blocking, so that a FIFO that took a file's place cannot stop the run.
    int fd = open(host->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return Result::NotAdded;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_dev == m_p->targetDevice && st.st_ino == m_p->targetInode) ||
        (!m_p->zip64 && static_cast<std::uint64_t>(st.st_size) >= kZip64FileSize)) {
        close(fd);
        return Result::NotAdded;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    CheckedFileBuf buffer(fd, static_cast<std::uint64_t>(st.st_size), m_p->zip64);
    Poco::DateTime modified = LocalTime(st);
    std::ofstream& out = m_p->out;
    try {
        Poco::Path entry(win::WideToUtf8(entryName), Poco::Path::PATH_WINDOWS);
        if (entry.depth() > 0) {
            m_p->compress->addDirectory(entry.parent(), modified);
        }
        std::streampos start = out.tellp();
        try {
            std::istream in(&buffer);
            in.exceptions(std::ios::badbit);
            m_p->compress->addFile(in, modified, entry, Poco::Zip::ZipCommon::CM_DEFLATE,
                                   Poco::Zip::ZipCommon::CL_MAXIMUM);
        } catch (...) {
            if (!buffer.Failed() || !out.good()) {
                throw;
            }
            // The entry was never completed: its bytes are cut off and the next entry is
            // written in its place (Poco finds the end of the file before each entry's data).
            out.flush();
            std::error_code error;
            std::filesystem::resize_file(m_p->hostPath, static_cast<std::uintmax_t>(start), error);
            out.seekp(start);
            if (error || !out.good()) {
                throw;
            }
            return Result::NotAdded;
        }
    } catch (const Poco::Zip::ZipException&) {
        // A name that Poco refuses, found before anything was written.
        if (out.good()) {
            return Result::NotAdded;
        }
        m_p->failed = true;
        return Result::ArchiveFailed;
    } catch (...) {
        m_p->failed = true;
        return Result::ArchiveFailed;
    }
    if (!out.good()) {
        m_p->failed = true;
        return Result::ArchiveFailed;
    }
    return Result::Added;
}

bool ArchiveWriter::Close() {
    if (!m_p || !m_p->out.is_open()) {
        return false;
    }
    std::streamoff end = -1;
    try {
        if (!m_p->failed && m_p->compress) {
            m_p->compress->close();
            m_p->out.flush();
            end = m_p->out.tellp();
        }
    } catch (...) {
        m_p->failed = true;
    }
    m_p->failed = m_p->failed || !m_p->out.good() || end < 0;
    m_p->compress.reset();
    m_p->out.close();
    m_p->failed = m_p->failed || m_p->out.fail();
    return !m_p->failed;
}

void ArchiveWriter::Discard() {
    if (!m_p) {
        return;
    }
    m_p->compress.reset();
    if (m_p->out.is_open()) {
        m_p->out.close();
    }
    if (!m_p->hostPath.empty()) {
        unlink(m_p->hostPath.c_str());
    }
    m_p->failed = true;
}

std::wstring MakeEntryName(std::wstring path) {
    std::erase(path, L':');
    std::size_t start = path.find_first_not_of(L'\\');
    return start == std::wstring::npos ? std::wstring() : path.substr(start);
}
