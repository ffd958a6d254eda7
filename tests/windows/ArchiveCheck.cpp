// Archive checks on Windows, where the tests cannot start Python or unzip: a reader of our own on
// zlib that walks the central directory, inflates every entry and checks its size and CRC, as
// zipfile does on Linux (support/ArchiveCheck.cpp). The readers we did not write check the same
// archive format there; this one checks what the Windows half stored.

#include "ArchiveCheck.h"

#include "platform/win/Text.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <zlib.h>

namespace test {

namespace {

// Reads a little-endian number of up to four bytes, starting from the highest: 50 4B gives 0x4B50.
// It does not check the range, so callers must make sure that at + size lies within bytes.
std::uint32_t Get(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// A file that cannot be opened reads as empty, so a missing archive shows up as one without an end
// of central directory.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Entry {
    std::string name;
    std::uint32_t localOffset = 0;
    std::vector<int> time;
    std::string data;
};

// The entry's data, inflated and checked against the central directory; nullopt when damaged.
std::optional<std::string> Extract(const std::string& zip, std::size_t central, std::string& why) {
    // central must point at a record whose 46 fixed bytes are present. Sizes and CRC come from
    // here because a local header may leave them zero and give them after the data.
    const std::uint32_t method = Get(zip, central + 10, 2);
    const std::uint32_t crc = Get(zip, central + 16, 4);
    const std::uint32_t packed = Get(zip, central + 20, 4);
    const std::uint32_t size = Get(zip, central + 24, 4);
    const std::size_t local = Get(zip, central + 42, 4);
    if (local + 30 > zip.size() || Get(zip, local, 4) != 0x04034b50) {
        why = "no local header";
        return std::nullopt;
    }
    // The local header has its own name and extra lengths, and its extra field may differ from the
    // central one. With a 13-character name and no extra field, data starts 43 bytes after the
    // header.
    const std::size_t start = local + 30 + Get(zip, local + 26, 2) + Get(zip, local + 28, 2);
    if (start + packed > zip.size()) {
        why = "data past the end";
        return std::nullopt;
    }
    std::string data(size, '\0');
    if (method == 0) {
        data = zip.substr(start, packed);
    } else if (method == 8) {
        z_stream stream{};
        // Negative window bits select raw deflate, as zip entries carry no zlib header.
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + start));
        stream.avail_in = packed;
        stream.next_out = reinterpret_cast<Bytef*>(data.data());
        stream.avail_out = size;
        // All input and the full output room are given at once, so a single call must reach the
        // end of the stream. Data longer than the stated size runs out of room and fails the next
        // check.
        int status = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        if (status != Z_STREAM_END || stream.total_out != size) {
            why = "does not inflate to its size";
            return std::nullopt;
        }
    } else {
        why = "method " + std::to_string(method);
        return std::nullopt;
    }
    if (crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())) !=
        crc) {
        why = "CRC";
        return std::nullopt;
    }
    return data;
}

} // namespace

ArchiveCheck CheckArchive(const std::filesystem::path& archive,
                          const std::map<std::string, std::filesystem::path>& expected) {
    ArchiveCheck check;
    const std::string zip = ReadAll(archive);
    std::vector<std::string> problems;
    std::size_t end = std::string::npos;
    // The end record has 22 fixed bytes and a comment of up to 0xFFFF, so the search runs
    // backwards from the last place it can start. Without a comment, a 100-byte archive has it at
    // 78. Shorter files than 22 bytes skip the loop.
    for (std::size_t at = zip.size() >= 22 ? zip.size() - 22 : 0; zip.size() >= 22; --at) {
        if (Get(zip, at, 4) == 0x06054b50) {
            end = at;
            break;
        }
        // Stopping at 0 keeps the unsigned position from wrapping round.
        if (at == 0 || zip.size() - at > 22 + 0xFFFF) {
            break;
        }
    }
    std::vector<Entry> entries;
    if (end == std::string::npos) {
        problems.push_back("no end of central directory");
    } else if (Get(zip, end + 10, 2) == 0xFFFF || Get(zip, end + 16, 4) == 0xFFFFFFFF) {
        // These all-ones values mean that the real count or offset is kept in ZIP64 records.
        problems.push_back("ZIP64, which this reader does not read");
    } else {
        std::size_t at = Get(zip, end + 16, 4);
        for (std::uint32_t i = 0; i < Get(zip, end + 10, 2); ++i) {
            if (at + 46 > zip.size() || Get(zip, at, 4) != 0x02014b50) {
                problems.push_back("central directory damaged");
                break;
            }
            Entry entry;
            entry.name = zip.substr(at + 46, Get(zip, at + 28, 2));
            entry.localOffset = Get(zip, at + 42, 4);
            const std::uint32_t time = Get(zip, at + 12, 2), date = Get(zip, at + 14, 2);
            // Unpacks DOS date and time: years from 1980, seconds in steps of two. Date 0x5A21
            // gives 45, 1 and 1, which is 1 January 2025.
            entry.time = {static_cast<int>(1980 + (date >> 9)), static_cast<int>(date >> 5 & 15),
                          static_cast<int>(date & 31),          static_cast<int>(time >> 11),
                          static_cast<int>(time >> 5 & 63),     static_cast<int>((time & 31) * 2)};
            std::string why;
            if (std::optional<std::string> data = Extract(zip, at, why)) {
                entry.data = std::move(*data);
            } else {
                problems.push_back("bad entry " + entry.name + ": " + why);
            }
            // A damaged entry is listed too, with empty data, so that it is not also reported as
            // missing.
            entries.push_back(std::move(entry));
            // The next record follows the 46 fixed bytes and the name, extra field and comment.
            at += 46 + Get(zip, at + 28, 2) + Get(zip, at + 30, 2) + Get(zip, at + 32, 2);
        }
    }
    // In the order of the local headers, which is the order of adding.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.localOffset < b.localOffset; });
    for (const Entry& entry : entries) {
        check.entries.push_back(entry.name);
        // Folder entries end in a slash and get no time in the result.
        if (!entry.name.ends_with('/')) {
            check.times[entry.name] = entry.time;
        }
        if (auto host = expected.find(entry.name);
            host != expected.end() && entry.data != ReadAll(host->second)) {
            problems.push_back("differs " + entry.name);
        }
        if (entry.name == "TarvokZIP.txt") {
            if (!entry.data.starts_with("\xFF\xFE")) {
                problems.push_back("report without byte-order mark");
            }
            std::wstring text;
            // Starts after the two bytes of the byte-order mark and takes one UTF-16 unit at a
            // time; an odd last byte is left out.
            for (std::size_t i = 2; i + 1 < entry.data.size(); i += 2) {
                text.push_back(static_cast<wchar_t>(Get(entry.data, i, 2)));
            }
            std::wstring lines;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) {
                    problems.push_back("report line end without CR");
                }
                // Drops a CR just before an LF and keeps a lone one, so "a\r\nb" becomes "a\nb".
                if (text[i] != L'\r' || i + 1 == text.size() || text[i + 1] != L'\n') {
                    lines.push_back(text[i]);
                }
            }
            check.report = win::WideToUtf8(lines);
        }
    }
    for (const auto& [name, host] : expected) {
        if (std::find(check.entries.begin(), check.entries.end(), name) == check.entries.end()) {
            problems.push_back("missing " + name);
        }
    }
    for (const std::string& problem : problems) {
        check.output += "problem " + problem + "\n";
    }
    check.valid = problems.empty();
    check.unzipValid = check.valid; // one reader here
    return check;
}

} // namespace test
