#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The archive's Deflate: raw Deflate data (no zlib or gzip wrapper) at the archive's level, and
// the entries' CRC-32. A large file may be deflated in pieces on several threads into one
// stream: each piece after the first is primed with the bytes before it, and every piece but
// the last ends on a byte boundary, so that the pieces, concatenated in order, are one Deflate
// stream. Every function may run on any number of threads at once; none throws.

// What a piece may be primed with: the most that a match of Deflate reaches back.
inline constexpr std::size_t kDeflatePrimeBytes = 32 * 1024;

// Raw Deflate of whole files at the archive's level, one after another on one thread, with the
// buffers that a file is read and deflated into. It keeps its compressor and buffers of up to
// kKeptBytes from one file to the next, so that a run of small files allocates them once.
// Data that looks random (LooksRandom) is written in Deflate's stored blocks, about as small as
// what the archive's level makes of it, without a search for repeats that finds none.
class WholeDeflater {
public:
    static constexpr std::size_t kKeptBytes = 256 * 1024;

    WholeDeflater();
    ~WholeDeflater();
    WholeDeflater(const WholeDeflater&) = delete;
    WholeDeflater& operator=(const WholeDeflater&) = delete;

    // A buffer of `bytes` bytes to read a file into, whose first `keep` bytes are those it
    // held; valid until the next call or Trim. Its bytes are not set: the pages that are never
    // written take no memory. Throws std::bad_alloc when its memory is refused.
    std::span<std::byte> Input(std::size_t bytes, std::size_t keep = 0);
    // Deflates `data` into a buffer of its own (`out`, valid until the next call or Trim);
    // false when the memory for it is refused.
    bool Deflate(std::span<const std::byte> data, std::span<const std::byte>& out);
    // The same for data that the caller judged already: stored blocks when it looks random.
    bool Deflate(std::span<const std::byte> data, std::span<const std::byte>& out,
                 bool looksRandom);
    // Lets go of the input buffer, when it is larger than what is kept.
    void TrimInput();
    // Lets go of both buffers, when they are larger than what is kept.
    void Trim();

private:
    struct State;
    // Made on first use.
    State* Get();
    std::unique_ptr<State> m_p;
};

// Lets a deflater go of its large buffers (WholeDeflater::Trim) when the scope is left, however
// it is left.
struct TrimOnExit {
    WholeDeflater& deflater;
    ~TrimOnExit() { deflater.Trim(); }
};

// Raw Deflate of a whole buffer at the archive's level into `out` (replacing what it held);
// false when the memory for it is refused.
bool DeflateWhole(std::span<const std::byte> data, std::vector<std::byte>& out);

// Whether Deflate can gain next to nothing on `data`: in every block of 64 kB its bytes are
// spread as evenly as random bytes are, so that Huffman codes save nothing, and hardly any of
// its 4-byte stretches comes back within Deflate's reach, so that matches save nothing either.
// Compressed and encrypted files look so; short data never does.
bool LooksRandom(std::span<const std::byte> data);
// The most that DeflateWhole makes of `bytes` bytes.
std::size_t DeflateWholeBound(std::size_t bytes);

// One piece of a stream cut into pieces, into `out` (replacing what it held): primed with up to
// kDeflatePrimeBytes of the data just before it (the last ones of `prime` are taken; empty for
// the first piece). A piece that is not `last` ends on a byte boundary without ending the
// stream, so that the pieces join by concatenation. False when the memory for it is refused.
bool DeflatePiece(std::span<const std::byte> prime, std::span<const std::byte> data, bool last,
                  std::vector<std::byte>& out);

// The CRC-32 of ZIP entries, continued from `crc` (that of the bytes before `data`).
std::uint32_t Crc32(std::span<const std::byte> data, std::uint32_t crc = 0);

// The CRC-32 of two pieces one after the other, from that of the first (`a`), that of the
// second (`b`) and the second's length.
std::uint32_t Crc32Combine(std::uint32_t a, std::uint32_t b, std::uint64_t lengthOfB);
