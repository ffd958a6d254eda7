#include "pack/Deflate.h"

#include <algorithm>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <zlib.h>

namespace {

// The level of a whole buffer (libdeflate's scale).
constexpr int kWholeLevel = 9;
// The level of a piece (zlib's scale): libdeflate cannot be primed with the data before a piece.
constexpr int kPieceLevel = 9;

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

} // namespace

bool DeflateWhole(std::span<const std::byte> data, std::vector<std::byte>& out) {
    try {
        out.resize(DeflateWholeBound(data.size()));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    out.resize(DeflateWhole(data, std::span<std::byte>(out)));
    return !out.empty();
}

std::size_t DeflateWhole(std::span<const std::byte> data, std::span<std::byte> out) {
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(kWholeLevel));
    if (!compressor) {
        return 0;
    }
    return libdeflate_deflate_compress(compressor.get(), data.data(), data.size(), out.data(),
                                       out.size());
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
