#pragma once

#include <filesystem>

namespace test {

// A small memory file system mounted on a folder for the life of the object: a disk that fills
// up. Mounting needs the right to; Mounted() tells whether it worked.
class ScopedTmpfs {
public:
    ScopedTmpfs(const std::filesystem::path& folder, unsigned long bytes);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
    bool Mounted() const { return m_bMounted; }

private:
    std::filesystem::path m_folder;
    bool m_bMounted = false;
};

} // namespace test
