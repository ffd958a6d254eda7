#include "pack/Deflate.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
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
