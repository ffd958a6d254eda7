/*
 * Supplies test data and small file helpers: fixtures read whole, packed or plain, repeatable
 * noise, and changes to a file's time or bytes.
 */
#include "Fixtures.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <zlib.h>

namespace test {

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadFixture(const std::string& name) {
    std::string path = std::string(TARVOK_FIXTURES_DIR) + "/" + name;
    if (!name.ends_with(".gz")) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw std::runtime_error("cannot open " + path);
    }
    std::string text;
    char buffer[65536];
    int n = 0;
    // gzread returns 0 at the end and a negative number on an error, so `n` has to be signed.
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    gzclose(file);
    return text;
}

std::string Noise(std::size_t size) {
    std::string noise(size, '\0');
    unsigned seed = 12345;
    for (char& c : noise) {
        // The low bits of such a generator repeat after a few steps, so the byte is taken from
        // bits 16 to 23. The fixed seed makes the result repeatable, and unsigned overflow simply
        // wraps.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return noise;
}

void SetModifiedTime(const std::filesystem::path& file, std::time_t time) {
    std::filesystem::last_write_time(
        file, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(time)));
}

bool OverwriteAt(const std::filesystem::path& file, std::size_t offset, const std::string& bytes) {
    // Opening with `in` as well keeps the old content, which `out` alone would truncate, and makes
    // a missing file an error instead of creating it.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a failed write may show only now; test the state after it.
    out.close();
    return !out.fail();
}

} // namespace test
