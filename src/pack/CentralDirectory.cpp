/*
 * Walks a central directory record by record and overwrites host and attribute bytes in place, so
 * no length or offset changes.
 */
#include "pack/CentralDirectory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

std::uint16_t Le16(const char* p) {
    // Without unsigned char, a byte from 0x80 up could be sign-extended and spoil the sum.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      static_cast<unsigned char>(p[1]) << 8);
}

} // namespace

void MarkUnixEntries(std::span<char> directory) {
    constexpr std::size_t kFixed = 46;
    constexpr unsigned char kHostUnix = 3;
    constexpr std::uint32_t kFileAttributes = 0100644u << 16;
    constexpr std::uint32_t kFolderAttributes = 040755u << 16 | 0x10;
    std::size_t at = 0;
    while (at + kFixed <= directory.size() && std::memcmp(&directory[at], "PK\1\2", 4) == 0) {
        const char* record = &directory[at];
        std::size_t nameLength = Le16(record + 28);
        // Name, extra field and comment follow the fixed part: a 5-byte name alone gives 51.
        std::size_t length = kFixed + nameLength + Le16(record + 30) + Le16(record + 32);
        // A record cut off by the span's end stays untouched.
        if (at + length > directory.size()) {
            break;
        }
        bool folder = nameLength > 0 && record[kFixed + nameLength - 1] == '/';
        std::uint32_t attributes = folder ? kFolderAttributes : kFileAttributes;
        directory[at + 5] = static_cast<char>(kHostUnix);
        // Little-endian, mode in the upper half: a file's 0x81A40000 is stored as 00 00 A4 81.
        for (int i = 0; i < 4; ++i) {
            directory[at + 38 + static_cast<std::size_t>(i)] =
                static_cast<char>(attributes >> (8 * i) & 0xFF);
        }
        at += length;
    }
}
