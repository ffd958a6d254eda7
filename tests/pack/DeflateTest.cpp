#include "pack/Deflate.h"

#include "pack/ZipCompress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

std::vector<std::byte> Bytes(const std::string& text) {
    const auto* first = reinterpret_cast<const std::byte*>(text.data());
    return {first, first + text.size()};
}

// Text that deflates about as a log does: lines of a few words from a small vocabulary, with
// numbers that differ.
std::vector<std::byte> LogLike(std::size_t size, unsigned seed) {
    static const char* const kWords[] = {"alpha", "beta",  "config", "value", "error",
                                         "ok",    "delta", "server", "path",  "retry"};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        text += std::to_string(random() % 100000) + ' ';
        for (unsigned n = 3 + random() % 6; n > 0; --n) {
            text += kWords[random() % std::size(kWords)];
            text += ' ';
        }
        text += '\n';
    }
    text.resize(size);
    return Bytes(text);
}

std::vector<std::byte> Random(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::byte> data(size);
    for (std::byte& b : data) {
        b = static_cast<std::byte>(random());
    }
    return data;
}

// Raw Deflate data inflated by zlib; empty with `whole` false when it is no complete stream.
std::vector<std::byte> Inflate(std::span<const std::byte> deflated, std::size_t size, bool& whole) {
    std::vector<std::byte> out(size + 1);
    z_stream stream{};
    whole = false;
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return {};
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = inflate(&stream, Z_FINISH);
    whole = result == Z_STREAM_END && stream.avail_in == 0;
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// The data cut at `cuts` and deflated piece by piece, each primed with what comes before it.
std::vector<std::byte> InPieces(std::span<const std::byte> data, std::vector<std::size_t> cuts) {
    cuts.push_back(data.size());
    std::vector<std::byte> joined;
    std::size_t from = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        std::vector<std::byte> piece;
        EXPECT_TRUE(DeflatePiece(data.first(from), data.subspan(from, cuts[i] - from),
                                 i + 1 == cuts.size(), piece));
        joined.insert(joined.end(), piece.begin(), piece.end());
        from = cuts[i];
    }
    return joined;
}

} // namespace

TEST(Deflate, WholeAndOnePieceInflateToTheirData) {
    struct Case {
        const char* what;
        std::vector<std::byte> data;
    };
    for (const Case& c : std::vector<Case>{
             {"empty", {}},
             {"one byte", Bytes("x")},
             {"text", LogLike(300000, 1)},
             {"random", Random(200000, 2)},
             {"one byte repeated", std::vector<std::byte>(1 << 20, std::byte{'a'})},
         }) {
        SCOPED_TRACE(c.what);
        std::vector<std::byte> whole{std::byte{1}}, piece{std::byte{1}};
        ASSERT_TRUE(DeflateWhole(c.data, whole));
        ASSERT_TRUE(DeflatePiece({}, c.data, true, piece));
        for (const std::vector<std::byte>* deflated : {&whole, &piece}) {
            bool complete = false;
            EXPECT_EQ(Inflate(*deflated, c.data.size(), complete), c.data);
            EXPECT_TRUE(complete);
        }
        // Data that does not deflate grows by no more than its blocks' headers.
        EXPECT_LE(whole.size(), c.data.size() + c.data.size() / 1000 + 16);
    }
}

TEST(Deflate, PiecesJoinIntoOneStream) {
    std::vector<std::byte> text = LogLike(3 << 20, 3);
    // A repeat longer than a match, cut in its middle: the piece after the cut refers back
    // into the prime.
    std::vector<std::byte> repeated = Random(5000, 4);
    for (int i = 0; i < 40; ++i) {
        repeated.insert(repeated.end(), repeated.begin(), repeated.begin() + 5000);
    }
    struct Case {
        const char* what;
        std::span<const std::byte> data;
        std::vector<std::size_t> cuts;
    };
    for (const Case& c : std::vector<Case>{
             {"text in megabytes", text, {1 << 20, 2 << 20}},
             {"a cut inside a repeat", repeated, {5000 * 7 + 123}},
             {"a cut more than a prime after the start", repeated, {100000, 100001}},
             {"empty pieces", text, {0, 0, 1 << 20, 1 << 20, 3 << 20}},
             {"the last byte alone", text, {(3 << 20) - 1}},
         }) {
        SCOPED_TRACE(c.what);
        std::vector<std::byte> joined = InPieces(c.data, c.cuts);
        bool complete = false;
        std::vector<std::byte> back = Inflate(joined, c.data.size(), complete);
        EXPECT_TRUE(complete);
        EXPECT_TRUE(std::equal(back.begin(), back.end(), c.data.begin(), c.data.end()));
    }
    // Primed pieces lose next to nothing against one stream of the same deflate.
    std::vector<std::byte> one;
    ASSERT_TRUE(DeflatePiece({}, text, true, one));
    EXPECT_LE(InPieces(text, {1 << 20, 2 << 20}).size(), one.size() + one.size() / 500);
    // A repeat cut in its middle still refers across the cut: the two pieces are about as small
    // as one stream.
    ASSERT_TRUE(DeflatePiece({}, repeated, true, one));
    EXPECT_LE(InPieces(repeated, {5000 * 7 + 123}).size(), one.size() + 500);
}

namespace {

// `data` with its bytes from `from` on written again at `to`, `length` of them.
std::vector<std::byte> WithRepeat(std::vector<std::byte> data, std::size_t from, std::size_t to,
                                  std::size_t length) {
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), length,
                data.begin() + static_cast<std::ptrdiff_t>(to));
    return data;
}

std::vector<std::byte> Joined(std::vector<std::byte> a, const std::vector<std::byte>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(Deflate, OnlyDataThatDeflateCannotShrinkLooksRandom) {
    std::vector<std::byte> skewed = Random(100000, 7);
    for (std::size_t i = 0; i < skewed.size(); i += 16) {
        skewed[i] = std::byte{0}; // Huffman codes save a few per cent
    }
    // Data whose bytes are as evenly spread as random ones, with few states of a rolling hash.
    std::vector<std::byte> ramp(100000);
    std::vector<std::byte> shuffled(100000);
    std::vector<std::byte> shuffle(256);
    for (std::size_t i = 0; i < 256; ++i) {
        shuffle[i] = static_cast<std::byte>(i);
    }
    std::shuffle(shuffle.begin(), shuffle.end(), std::mt19937(24));
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<std::byte>(i);
        shuffled[i] = shuffle[i % 256];
    }
    // Random keys, each of them met again and again: only stretches shorter than a few dozen
    // bytes come back.
    std::vector<std::byte> keys = Random(4096, 27);
    const std::vector<std::byte> set = Random(16 * 20000, 28);
    for (std::mt19937 pick(29); keys.size() < 200000;) {
        const auto at = static_cast<std::ptrdiff_t>(pick() % 20000 * 16);
        keys.insert(keys.end(), set.begin() + at, set.begin() + at + 16);
    }
    std::vector<std::byte> run = Random(100000, 25);
    std::fill_n(run.begin() + 50000, 400, std::byte{0});
    // Random at first, then blocks of 64 kB of the low and of the high byte values in turn: even
    // over the whole, uneven in each block.
    std::vector<std::byte> halves = Random(4096 + 4 * 65536, 26);
    for (std::size_t i = 4096; i < halves.size(); ++i) {
        const auto half = static_cast<unsigned>((i - 4096) / 65536 % 2) * 128;
        halves[i] = static_cast<std::byte>(half + (static_cast<unsigned>(halves[i]) & 127));
    }
    struct Case {
        const char* what;
        std::vector<std::byte> data;
        bool random;
    };
    for (const Case& c : std::vector<Case>{
             {"random", Random(100000, 8), true},
             {"random, the shortest judged", Random(4096, 9), true},
             {"random, too short to judge", Random(4095, 9), false},
             {"random, a megabyte", Random(1 << 20, 10), true},
             {"text", LogLike(100000, 11), false},
             {"one byte repeated", std::vector<std::byte>(100000, std::byte{'a'}), false},
             {"random with a byte of 16 zero", skewed, false},
             {"random, then text", Joined(Random(60000, 12), LogLike(40000, 13)), false},
             {"text, then random", Joined(LogLike(4000, 14), Random(96000, 15)), false},
             {"random with 2 kB written again 10 kB on",
              WithRepeat(Random(100000, 16), 30000, 40000, 2048), false},
             {"random with 20 kB written again 28 kB on",
              WithRepeat(Random(100000, 17), 10000, 38000, 20000), false},
             {"bytes 0 to 255 over and over", ramp, false},
             {"a shuffle of the 256 bytes over and over", shuffled, false},
             {"random with a run of 400 zero bytes", run, false},
             {"random, then blocks of low and high bytes in turn", halves, false},
             {"random keys of 16 bytes met again and again", keys, false},
             // Beyond Deflate's window a repeat is out of its reach.
             {"random with 2 kB written again 60 kB on",
              WithRepeat(Random(100000, 18), 10000, 70000, 2048), true},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LooksRandom(c.data), c.random);
        // What deflate makes of it when it searches: no smaller than the data, for data judged
        // random.
        std::vector<std::byte> searched;
        ASSERT_TRUE(DeflatePiece({}, c.data, true, searched));
        if (c.random) {
            EXPECT_GE(searched.size(), c.data.size());
        } else if (c.data.size() >= 4096) {
            EXPECT_LT(searched.size(), c.data.size());
        }
    }
}

TEST(Deflate, AKeptDeflaterMakesWhatAFreshOneMakes) {
    // Random data between text, so that the deflater goes from one compressor to the other, and
    // files larger than the buffers it keeps between them.
    const std::vector<std::vector<std::byte>> files = {LogLike(70000, 19),
                                                       Random(50000, 20),
                                                       {},
                                                       LogLike(3000, 21),
                                                       Random(400000, 22),
                                                       Bytes("x"),
                                                       LogLike(WholeDeflater::kKeptBytes * 2, 23),
                                                       LogLike(70000, 19)};
    WholeDeflater kept;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::byte>& file = files[i];
        std::vector<std::byte> fresh;
        ASSERT_TRUE(DeflateWhole(file, fresh));
        // Read into its input in two looks, the second growing it, as a file that grew is.
        const std::size_t half = file.size() / 2;
        std::span<std::byte> input = kept.Input(half);
        std::copy_n(file.begin(), half, input.begin());
        input = kept.Input(file.size(), half);
        std::copy(file.begin() + static_cast<std::ptrdiff_t>(half), file.end(),
                  input.begin() + static_cast<std::ptrdiff_t>(half));
        std::span<const std::byte> out;
        ASSERT_TRUE(kept.Deflate(input, out));
        EXPECT_TRUE(std::equal(out.begin(), out.end(), fresh.begin(), fresh.end()));
        bool complete = false;
        EXPECT_EQ(Inflate(out, file.size(), complete), file);
        EXPECT_TRUE(complete);
        // Random data is stored: its blocks' headers beside it, no more.
        if (LooksRandom(file)) {
            EXPECT_LE(out.size(), file.size() + 5 * (file.size() / 65535 + 1));
        }
        kept.Trim();
    }
}

TEST(Deflate, Crc32OfPiecesCombines) {
    std::vector<std::byte> data = LogLike(1 << 20, 5);
    const auto whole = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    EXPECT_EQ(Crc32(data), whole);
    EXPECT_EQ(Crc32({}), 0u);
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, data.size()}) {
        std::span<const std::byte> all(data);
        std::uint32_t first = Crc32(all.first(cut));
        EXPECT_EQ(Crc32(all.subspan(cut), first), whole);
        EXPECT_EQ(Crc32Combine(first, Crc32(all.subspan(cut)), data.size() - cut), whole);
    }
    // A second piece beyond what zlib's length holds on every host.
    if (sizeof(z_off_t) == 8) {
        const std::uint64_t large = (std::uint64_t{5} << 30) + 7;
        EXPECT_EQ(Crc32Combine(0x12345678u, 0x9abcdef0u, large),
                  crc32_combine(0x12345678u, 0x9abcdef0u, static_cast<z_off_t>(large)));
    }
}

namespace {

std::uint64_t Le(const std::string& bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

// An archive of one file entry, after the folder entries above it, written by ZipCompress:
// through AddFile, or through AddRaw from LocalHeader and data deflated elsewhere.
std::string OneEntry(bool zip64, const std::string& name, const std::tm& modified,
                     const std::function<ZipCompress::Outcome(ZipCompress&)>& add) {
    std::stringstream out;
    ZipCompress compress;
    EXPECT_TRUE(compress.Start(out, zip64));
    EXPECT_EQ(compress.AddFolders(name, modified), ZipCompress::Outcome::Added);
    EXPECT_EQ(add(compress), ZipCompress::Outcome::Added);
    EXPECT_TRUE(compress.Close());
    return out.str();
}

// Where the file entry's local header starts: after those of the folders, which hold no data.
std::size_t FileEntryAt(const std::string& archive) {
    std::size_t at = 0;
    while (archive.compare(at, 4, "PK\x03\x04") == 0 && Le(archive, at + 18, 4) == 0 &&
           archive[at + 30 + Le(archive, at + 26, 2) - 1] == '/') {
        at += 30 + static_cast<std::size_t>(Le(archive, at + 26, 2) + Le(archive, at + 28, 2));
    }
    return at;
}

} // namespace

TEST(Deflate, AnEntryOfDataDeflatedElsewhereIsTheOneAddFileWrites) {
    std::tm modified{};
    modified.tm_year = 2024 - 1900, modified.tm_mon = 5, modified.tm_mday = 15;
    modified.tm_hour = 12, modified.tm_min = 34, modified.tm_sec = 56;
    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<std::byte> text = LogLike(200000, 6);
    for (const Case& c : std::vector<Case>{
             {"D\\T\\a.ini", "[Setup]\r\nName=1\r\n"},
             {"D\\T\\empty.txt", ""},
             {"one.txt", "x"},
             {"D\\sp\xC3\xA4t\\\xE8\xA8\xAD\xE5\xAE\x9A.log",
              std::string(reinterpret_cast<const char*>(text.data()), text.size())},
         }) {
        for (bool zip64 : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (zip64 ? ", ZIP64" : ""));
            // What Poco writes itself, and its entry's data and CRC-32 (no data descriptor: the
            // archive's stream can seek).
            const std::string poco = OneEntry(zip64, c.name, modified, [&](ZipCompress& compress) {
                std::istringstream in(c.content);
                return compress.AddFile(in, c.name, modified);
            });
            std::size_t end = poco.rfind("PK\x05\x06");
            ASSERT_NE(end, std::string::npos);
            std::uint64_t directory = Le(poco, end + 16, 4);
            if (directory == 0xFFFFFFFF) {
                directory = Le(poco, poco.rfind("PK\x06\x06", end) + 48, 8);
            }
            const std::size_t entry = FileEntryAt(poco);
            const std::size_t dataStart =
                entry + 30 +
                static_cast<std::size_t>(Le(poco, entry + 26, 2) + Le(poco, entry + 28, 2));
            ASSERT_LE(dataStart, directory);
            const std::string data = poco.substr(dataStart, directory - dataStart);
            const auto crc = static_cast<std::uint32_t>(Le(poco, entry + 14, 4));
            EXPECT_EQ(crc, Crc32(Bytes(c.content)));

            // The same data through LocalHeader and AddRaw: every byte the same.
            std::string header;
            ASSERT_EQ(ZipCompress::LocalHeader(c.name, modified, zip64, crc, c.content.size(),
                                               data.size(), header),
                      ZipCompress::Outcome::Added);
            const std::string ours = OneEntry(zip64, c.name, modified, [&](ZipCompress& compress) {
                std::istringstream in(header + data);
                return compress.AddRaw(in);
            });
            EXPECT_EQ(ours.size(), poco.size());
            EXPECT_TRUE(ours == poco);
        }
    }
    std::string header;
    EXPECT_EQ(ZipCompress::LocalHeader("..\\up.ini", modified, false, 0, 1, 3, header),
              ZipCompress::Outcome::Refused);
}
