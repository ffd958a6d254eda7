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
#include <istream>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The archive file, written through a large buffer that can be positioned within itself: Poco
// goes back to each entry's local header once the entry is written, and that header is almost
// always still in the buffer, so the file sees one large write where it would see several small
// writes and seeks per entry.
class ArchiveFileBuf : public std::streambuf {
public:
    explicit ArchiveFileBuf(int fd) : m_fd(fd), m_buffer(kBufferSize) { ResetWindow(0); }
    ArchiveFileBuf(const ArchiveFileBuf&) = delete;
    ArchiveFileBuf& operator=(const ArchiveFileBuf&) = delete;

    // Drops everything from `end` on, in the buffer and in the file.
    bool Truncate(off_t end) {
        if (end >= m_base && end <= m_base + static_cast<off_t>(HighWater())) {
            m_highWater = static_cast<std::size_t>(end - m_base);
            setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
            pbump(static_cast<int>(m_highWater));
        } else {
            ResetWindow(end);
        }
        if (m_fileSize > end) {
            m_fileSize = end;
            return ftruncate(m_fd, end) == 0;
        }
        return true;
    }

protected:
    int_type overflow(int_type c) override {
        if (!Flush()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return Flush() ? 0 : -1; }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode) override {
        off_t current = m_base + static_cast<off_t>(pptr() - pbase());
        off_t end = std::max(m_fileSize, m_base + static_cast<off_t>(HighWater()));
        off_t target = direction == std::ios_base::beg   ? offset
                       : direction == std::ios_base::cur ? current + offset
                                                         : end + offset;
        return target == current ? pos_type(current) : seekpos(pos_type(target), std::ios::out);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        auto target = static_cast<off_t>(position);
        if (target < 0) {
            return pos_type(off_type(-1));
        }
        m_highWater = HighWater();
        if (target >= m_base && target <= m_base + static_cast<off_t>(m_highWater)) {
            setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
            pbump(static_cast<int>(target - m_base));
            return position;
        }
        if (!Flush()) {
            return pos_type(off_type(-1));
        }
        ResetWindow(target);
        return position;
    }

private:
    static constexpr std::size_t kBufferSize = 1 << 20;

    std::size_t HighWater() const {
        return std::max(m_highWater, static_cast<std::size_t>(pptr() - pbase()));
    }

    void ResetWindow(off_t base) {
        m_base = base;
        m_highWater = 0;
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    }

    // Writes the buffer out; the window then starts where the put position was.
    bool Flush() {
        std::size_t length = HighWater();
        std::size_t done = 0;
        while (done < length) {
            ssize_t n = pwrite(m_fd, m_buffer.data() + done, length - done,
                               m_base + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        m_fileSize = std::max(m_fileSize, m_base + static_cast<off_t>(length));
        ResetWindow(m_base + static_cast<off_t>(pptr() - pbase()));
        return true;
    }

    int m_fd;
    std::vector<char> m_buffer;
    off_t m_base = 0;            // file offset of the buffer's first byte
    std::size_t m_highWater = 0; // bytes of the buffer that hold data, beyond the put position
    off_t m_fileSize = 0;        // bytes written to the file so far
};

} // namespace

struct ArchiveWriter::State {
    ~State() {
        if (fd >= 0) {
            close(fd);
        }
    }
    std::string hostPath;
    int fd = -1;
    std::unique_ptr<ArchiveFileBuf> buffer;
    std::unique_ptr<std::ostream> out;
    std::unique_ptr<Poco::Zip::Compress> compress;
    dev_t targetDevice = 0;
    ino_t targetInode = 0;
    bool zip64 = false;
    bool failed = false;
};

ArchiveWriter::ArchiveWriter() = default;

ArchiveWriter::~ArchiveWriter() {
    if (m_p && m_p->fd >= 0) {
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
    m_p->fd = open(m_p->hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    struct stat st {};
    if (m_p->fd < 0 || fstat(m_p->fd, &st) != 0) {
        m_p->failed = true;
        return false;
    }
    m_p->targetDevice = st.st_dev;
    m_p->targetInode = st.st_ino;
    m_p->buffer = std::make_unique<ArchiveFileBuf>(m_p->fd);
    m_p->out = std::make_unique<std::ostream>(m_p->buffer.get());
    try {
        m_p->compress = std::make_unique<Poco::Zip::Compress>(*m_p->out, true, zip64);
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
    // Non-blocking, so that a FIFO that took a file's place cannot stop the run; reading a
    // regular file is not affected by it. The exact spelling first, as the lookups do.
    int fd = -1;
    for (auto lookup : {win::ToExactHostPath, win::ToHostPath}) {
        std::optional<std::string> host = lookup(filePath);
        if (host && (fd = open(host->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0) {
            break;
        }
    }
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
    CheckedFileBuf buffer(fd, static_cast<std::uint64_t>(st.st_size), m_p->zip64);
    Poco::DateTime modified = LocalTime(st);
    std::ostream& out = *m_p->out;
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
            if (!m_p->buffer->Truncate(static_cast<off_t>(start))) {
                throw;
            }
            out.seekp(start);
            if (!out.good()) {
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
    if (!m_p || m_p->fd < 0) {
        return false;
    }
    try {
        if (!m_p->failed && m_p->compress) {
            m_p->compress->close();
            m_p->out->flush();
        }
    } catch (...) {
        m_p->failed = true;
    }
    m_p->failed = m_p->failed || !m_p->out || !m_p->out->good();
    m_p->compress.reset();
    m_p->out.reset();
    m_p->buffer.reset();
    m_p->failed = close(m_p->fd) != 0 || m_p->failed;
    m_p->fd = -1;
    return !m_p->failed;
}

void ArchiveWriter::Discard() {
    if (!m_p) {
        return;
    }
    m_p->compress.reset();
    m_p->out.reset();
    m_p->buffer.reset();
    if (m_p->fd >= 0) {
        close(m_p->fd);
        m_p->fd = -1;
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
