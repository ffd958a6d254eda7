#pragma once

#include <filesystem>

namespace test {

// A folder mirrored onto another through FUSE (bindfs): a file system that cannot make files
// without a name, as FAT and some network file systems. Needs the right to mount.
class ScopedFuseMirror {
public:
    ScopedFuseMirror(const std::filesystem::path& source, const std::filesystem::path& folder);
    ~ScopedFuseMirror();
    ScopedFuseMirror(const ScopedFuseMirror&) = delete;
    ScopedFuseMirror& operator=(const ScopedFuseMirror&) = delete;
    bool Mounted() const { return m_bMounted; }

private:
    std::filesystem::path m_folder;
    bool m_bMounted = false;
};

} // namespace test
