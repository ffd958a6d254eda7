#include "pack/Deflate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <numbers>
#include <zlib.h>

namespace {

// The level of a whole buffer (libdeflate's scale).
constexpr int kWholeLevel = 9;
// The level of a piece (zlib's scale): libdeflate cannot be primed with the data before a piece.
constexpr int kPieceLevel = 9;

// Libdeflate's level of Deflate's stored blocks alone.
constexpr int kStoredLevel = 0;

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

// Data shorter than this is never judged random: too few bytes to tell their spread.
constexpr std::size_t kRandomFrom = 4096;
// The bytes first looked at: most data that deflates gives itself away within them.
constexpr std::size_t kGlance = 4096;

// What the entropy of `n` random bytes falls short of 8 bits per byte, about: the estimate from
// a sample's counts is low by (symbols - 1) / (2 n ln 2).
double RandomShortfall(std::size_t n) {
    return 255.0 / (2.0 * static_cast<double>(n) * std::numbers::ln2);
}

// Whether the bytes are spread as evenly as random ones: their entropy is within half as much
// again of the shortfall that random bytes show, so that a Huffman code made for them would
// save under about 0.05 % of them.
bool EvenlySpread(std::span<const std::byte> data) {
    // Four sets of counts, so that a run of one byte does not wait on its own counts.
    std::array<std::array<std::uint32_t, 256>, 4> counts{};
    std::size_t i = 0;
    for (; i + 4 <= data.size(); i += 4) {
        ++counts[0][static_cast<unsigned char>(data[i])];
        ++counts[1][static_cast<unsigned char>(data[i + 1])];
        ++counts[2][static_cast<unsigned char>(data[i + 2])];
        ++counts[3][static_cast<unsigned char>(data[i + 3])];
    }
    for (; i < data.size(); ++i) {
        ++counts[0][static_cast<unsigned char>(data[i])];
    }
    const auto n = static_cast<double>(data.size());
    double bits = 0;
    for (std::size_t symbol = 0; symbol < 256; ++symbol) {
        std::uint64_t count = std::uint64_t{counts[0][symbol]} + counts[1][symbol] +
                              counts[2][symbol] + counts[3][symbol];
        if (count != 0) {
            const auto c = static_cast<double>(count);
            bits -= c * std::log2(c / n);
        }
    }
    return bits / n >= 8.0 - 1.5 * RandomShortfall(data.size()) - 0.004;
}

// Whether stretches of the data come back within Deflate's reach often enough to pay: at more
// places than one in 1,024 bytes, the 4 bytes there were met before within the window (a match
// of Deflate's, about). Every second place is looked at. Random data meets that at about one
// place in 130,000. The 4 bytes last met are kept with their place in each of 4,096 slots,
// which fit a processor's first cache; those that others take the place of are forgotten,
// which stretches that come back often make up for.
bool Repeats(std::span<const std::byte> data) {
    constexpr std::size_t kWord = 4;
    constexpr std::size_t kStep = 2;
    constexpr std::size_t kWindow = 32 * 1024;
    struct Slot {
        std::uint32_t word = 0;
        std::uint32_t place = 0; // one past it; 0: none
    };
    std::array<Slot, 4096> slots{};
    const std::size_t enough = data.size() / 1024;
    std::size_t met = 0;
    for (std::size_t i = 0; i + kWord <= data.size(); i += kStep) {
        std::uint32_t word = 0;
        std::memcpy(&word, data.data() + i, kWord);
        Slot& slot = slots[(word * 0x9E3779B1u) >> 20]; // the top 12 bits
        if (slot.place != 0 && slot.word == word && i - (slot.place - 1) <= kWindow &&
            ++met > enough) {
            return true;
        }
        slot = {word, static_cast<std::uint32_t>(i + 1)};
    }
    return false;
}

// Whether every block of 64 kB has its bytes spread as evenly as random ones (a short rest is
// judged with the block before it): Huffman codes, made per block, would save nothing on any.
bool EvenlySpreadByBlock(std::span<const std::byte> data) {
    constexpr std::size_t kBlock = 64 * 1024;
    for (std::size_t at = 0; at < data.size();) {
        std::size_t length = std::min(kBlock, data.size() - at);
        if (data.size() - at - length < kRandomFrom) {
            length = data.size() - at;
        }
        if (!EvenlySpread(data.subspan(at, length))) {
            return false;
        }
        at += length;
    }
    return true;
}

} // namespace

bool LooksRandom(std::span<const std::byte> data) {
    if (data.size() < kRandomFrom) {
        return false;
    }
    return EvenlySpread(data.first(std::min(data.size(), kGlance))) && EvenlySpreadByBlock(data) &&
           !Repeats(data);
}

struct WholeDeflater::State {
    Compressor level;
    Compressor stored;
    std::unique_ptr<std::byte[]> input;
    std::size_t inputSize = 0;
    std::unique_ptr<std::byte[]> output;
    std::size_t outputSize = 0;
};

namespace {

// `buffer` of at least `bytes` bytes, its first `keep` bytes kept; throws std::bad_alloc.
std::span<std::byte> Grown(std::unique_ptr<std::byte[]>& buffer, std::size_t& size,
                           std::size_t bytes, std::size_t keep) {
    if (bytes > size) {
        std::unique_ptr<std::byte[]> grown(new std::byte[bytes]);
        std::copy_n(buffer.get(), std::min({keep, size, bytes}), grown.get());
        buffer = std::move(grown);
        size = bytes;
    }
    return {buffer.get(), bytes};
}

void Shrunk(std::unique_ptr<std::byte[]>& buffer, std::size_t& size) {
    if (size > WholeDeflater::kKeptBytes) {
        buffer.reset();
        size = 0;
    }
}

} // namespace

WholeDeflater::WholeDeflater() = default;
WholeDeflater::~WholeDeflater() = default;

WholeDeflater::State* WholeDeflater::Get() {
    try {
        if (!m_p) {
            m_p = std::make_unique<State>();
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return m_p.get();
}

std::span<std::byte> WholeDeflater::Input(std::size_t bytes, std::size_t keep) {
    State* state = Get();
    if (state == nullptr) {
        throw std::bad_alloc();
    }
    return Grown(state->input, state->inputSize, bytes, keep);
}

bool WholeDeflater::Deflate(std::span<const std::byte> data, std::span<const std::byte>& out) {
    return Deflate(data, out, LooksRandom(data));
}

bool WholeDeflater::Deflate(std::span<const std::byte> data, std::span<const std::byte>& out,
                            bool looksRandom) {
    State* state = Get();
    if (state == nullptr) {
        return false;
    }
    const bool stored = looksRandom;
    Compressor& compressor = stored ? state->stored : state->level;
    if (!compressor) { // made when first wanted, and kept
        compressor.reset(libdeflate_alloc_compressor(stored ? kStoredLevel : kWholeLevel));
        if (!compressor) {
            return false;
        }
    }
    std::span<std::byte> room;
    try {
        room = Grown(state->output, state->outputSize, DeflateWholeBound(data.size()), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::size_t made = libdeflate_deflate_compress(compressor.get(), data.data(), data.size(),
                                                   room.data(), room.size());
    out = room.first(made);
    // Nothing fits in no room at all: empty data is the one that makes no bytes.
    return made != 0 || data.empty();
}

void WholeDeflater::TrimInput() {
    if (m_p) {
        Shrunk(m_p->input, m_p->inputSize);
    }
}

void WholeDeflater::Trim() {
    if (m_p) {
        Shrunk(m_p->input, m_p->inputSize);
        Shrunk(m_p->output, m_p->outputSize);
    }
}

bool DeflateWhole(std::span<const std::byte> data, std::vector<std::byte>& out) {
    WholeDeflater deflater;
    std::span<const std::byte> deflated;
    if (!deflater.Deflate(data, deflated)) {
        return false;
    }
    try {
        out.assign(deflated.begin(), deflated.end());
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

std::size_t DeflateWholeBound(std::size_t bytes) {
    // The bound does not depend on a compressor's level.
    return libdeflate_deflate_compress_bound(nullptr, bytes);
}

bool DeflatePiece(std::span<const std::byte> prime, std::span<const std::byte> data, bool last,
                  std::vector<std::byte>& out) {
    z_stream stream{};
    if (deflateInit2(&stream, kPieceLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    struct End {
        z_stream* stream;
        ~End() { deflateEnd(stream); }
    } end{&stream};
    if (!prime.empty()) {
        prime = prime.last(std::min(prime.size(), kDeflatePrimeBytes));
        // zlib reads the dictionary without writing to it.
        if (deflateSetDictionary(&stream,
                                 reinterpret_cast<Bytef*>(const_cast<std::byte*>(prime.data())),
                                 static_cast<uInt>(prime.size())) != Z_OK) {
            return false;
        }
    }
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    // zlib takes at most 4 GiB at a time: larger data is fed in parts.
    constexpr std::size_t kPart = std::size_t{1} << 30;
    std::size_t fed = 0;
    try {
        // The bound of the whole data, and the few bytes that the flush adds.
        out.resize(
            static_cast<std::size_t>(deflateBound(&stream, static_cast<uLong>(data.size()))) + 16);
        std::size_t used = 0;
        for (;;) {
            std::size_t part = std::min(kPart, data.size() - fed);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(data.data() + fed));
            stream.avail_in = static_cast<uInt>(part);
            bool final = fed + part == data.size();
            for (;;) {
                if (used == out.size()) {
                    out.resize(out.size() + out.size() / 2 + 64);
                }
                stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
                stream.avail_out = static_cast<uInt>(std::min(kPart, out.size() - used));
                uInt room = stream.avail_out;
                int result = deflate(&stream, final ? flush : Z_NO_FLUSH);
                used += room - stream.avail_out;
                if (result == Z_STREAM_END || result == Z_BUF_ERROR) {
                    break;
                }
                if (result != Z_OK) {
                    return false;
                }
                // Done with this part when its input is taken and the flush is through.
                if (stream.avail_in == 0 && stream.avail_out != 0) {
                    break;
                }
            }
            fed += part;
            if (final) {
                break;
            }
        }
        out.resize(used);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

std::uint32_t Crc32(std::span<const std::byte> data, std::uint32_t crc) {
    return libdeflate_crc32(crc, data.data(), data.size());
}

std::uint32_t Crc32Combine(std::uint32_t a, std::uint32_t b, std::uint64_t lengthOfB) {
    // zlib's length may be 32 bits wide: a longer second piece shifts the first in steps (the
    // CRC of no bytes being 0, combining with it only shifts).
    constexpr std::uint64_t kStep = std::uint64_t{1} << 30;
    uLong crc = a;
    for (; lengthOfB > kStep; lengthOfB -= kStep) {
        crc = crc32_combine(crc, 0, static_cast<z_off_t>(kStep));
    }
    return static_cast<std::uint32_t>(crc32_combine(crc, b, static_cast<z_off_t>(lengthOfB)));
}
