#pragma once

#include "platform/win/FileApi.h"

#include <algorithm>
#include <cstddef>
#include <ios>
#include <span>
#include <streambuf>
#include <vector>

// The archive file, written through a large buffer that can be positioned within itself: Poco
// goes back to each entry's local header once the entry is written, and that header is almost
// always still in the buffer, so the file sees one large write where it would see several small
// writes and seeks per entry.
class ArchiveFileBuf : public std::streambuf {
public:
    explicit ArchiveFileBuf(win::HANDLE file) : m_file(file), m_buffer(kBufferSize) {
        ResetWindow(0);
    }
    ArchiveFileBuf(const ArchiveFileBuf&) = delete;
    ArchiveFileBuf& operator=(const ArchiveFileBuf&) = delete;

    // The file offset at which the next byte goes.
    win::LONGLONG Position() const { return m_base + static_cast<win::LONGLONG>(pptr() - pbase()); }

    // Drops everything from `end` on, in the buffer and in the file.
    bool Truncate(win::LONGLONG end) {
        if (end >= m_base && end <= m_base + static_cast<win::LONGLONG>(HighWater())) {
            m_highWater = static_cast<std::size_t>(end - m_base);
            setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
            pbump(static_cast<int>(m_highWater));
        } else {
            ResetWindow(end);
        }
        if (m_fileSize > end) {
            m_fileSize = end;
            return win::SetFilePointerEx(m_file, {end}, nullptr, win::FILE_BEGIN) &&
                   win::SetEndOfFile(m_file);
        }
        return true;
    }

    // From here on nothing reaches the file until Release: the bytes written meanwhile stay
    // whole in the buffer, which grows for them, so that they can be changed in place (Held).
    bool Hold() {
        if (!Flush()) {
            return false;
        }
        m_bHolding = true;
        return true;
    }
    std::span<char> Held() { return {m_buffer.data(), HighWater()}; }
    bool Release() {
        m_bHolding = false;
        return Flush();
    }

protected:
    int_type overflow(int_type c) override {
        if (m_bHolding) {
            Grow();
        } else if (!Flush()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return m_bHolding || Flush() ? 0 : -1; }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode) override {
        win::LONGLONG current = m_base + static_cast<win::LONGLONG>(pptr() - pbase());
        win::LONGLONG end = std::max(m_fileSize, m_base + static_cast<win::LONGLONG>(HighWater()));
        win::LONGLONG target = direction == std::ios_base::beg   ? offset
                               : direction == std::ios_base::cur ? current + offset
                                                                 : end + offset;
        return target == current ? pos_type(current) : seekpos(pos_type(target), std::ios::out);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        auto target = static_cast<win::LONGLONG>(position);
        if (target < 0) {
            return pos_type(off_type(-1));
        }
        m_highWater = HighWater();
        if (target >= m_base && target <= m_base + static_cast<win::LONGLONG>(m_highWater)) {
            setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
            pbump(static_cast<int>(target - m_base));
            return position;
        }
        if (m_bHolding || !Flush()) {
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

    void Grow() {
        std::size_t put = static_cast<std::size_t>(pptr() - pbase());
        m_highWater = HighWater();
        m_buffer.resize(m_buffer.size() * 2);
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
        pbump(static_cast<int>(put));
    }

    void ResetWindow(win::LONGLONG base) {
        m_base = base;
        m_highWater = 0;
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    }

    // Writes the buffer out; the window then starts where the put position was.
    bool Flush() {
        std::size_t length = HighWater();
        if (length > 0 && (!win::SetFilePointerEx(m_file, {m_base}, nullptr, win::FILE_BEGIN) ||
                           !win::WriteFile(m_file, m_buffer.data(), static_cast<win::DWORD>(length),
                                           nullptr, nullptr))) {
            return false;
        }
        m_fileSize = std::max(m_fileSize, m_base + static_cast<win::LONGLONG>(length));
        ResetWindow(m_base + static_cast<win::LONGLONG>(pptr() - pbase()));
        return true;
    }

    win::HANDLE m_file;
    std::vector<char> m_buffer;
    win::LONGLONG m_base = 0;     // file offset of the buffer's first byte
    std::size_t m_highWater = 0;  // bytes of the buffer that hold data, beyond the put position
    win::LONGLONG m_fileSize = 0; // bytes written to the file so far
    bool m_bHolding = false;
};
