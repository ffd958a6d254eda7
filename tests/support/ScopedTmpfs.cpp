/*
 * Mounts a tmpfs of limited size on a folder, created if need be, and unmounts it at the end.
 */
#include "ScopedTmpfs.h"

#include <string>
#include <sys/mount.h>

namespace test {

ScopedTmpfs::ScopedTmpfs(const std::filesystem::path& folder, unsigned long bytes)
    : m_folder(folder) {
    std::filesystem::create_directories(folder);
    std::string options = "size=" + std::to_string(bytes);
    m_bMounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

ScopedTmpfs::~ScopedTmpfs() {
    if (m_bMounted) {
        // MNT_DETACH works even while files in it are open.
        umount2(m_folder.c_str(), MNT_DETACH);
    }
}

} // namespace test
