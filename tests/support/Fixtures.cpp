#include "Fixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <zlib.h>

namespace test {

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
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return noise;
}

} // namespace test
