#include "ScopedFuseMirror.h"

#include "ArchiveCheck.h"

namespace test {

namespace {

std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

} // namespace

ScopedFuseMirror::ScopedFuseMirror(const std::filesystem::path& source,
                                   const std::filesystem::path& folder)
    : m_folder(folder) {
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(folder);
    m_bMounted =
        RunCommand("bindfs " + Quoted(source) + " " + Quoted(folder) + " >/dev/null 2>&1") == 0;
}

ScopedFuseMirror::~ScopedFuseMirror() {
    if (m_bMounted) {
        RunCommand("fusermount -u " + Quoted(m_folder) + " || fusermount -uz " + Quoted(m_folder));
    }
}

} // namespace test
