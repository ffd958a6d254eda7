/*
 * The Linux half of the host scene: open files are found through the links in /proc/self/fd, and a
 * FUSE mirror held by Mount stands in for a folder without unnamed files.
 */
#include "HostScene.h"
#include "ScopedFuseMirror.h"
#include "TestPrefix.h"

#include <optional>
#include <system_error>

namespace test {

bool SceneMakesUnnamedFiles() {
    return true;
}

std::vector<fs::path> FilesHeldOpenBelow(const fs::path& folder) {
    std::vector<fs::path> held;
    // The closing slash keeps siblings out: /a/b/ does not match /a/bc/f.
    const std::string below = folder.string() + "/";
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        fs::path target = fs::read_symlink(fd, error);
        // A descriptor whose link cannot be read is skipped instead of throwing.
        if (!error && target.string().starts_with(below)) {
            held.push_back(target);
        }
    }
    return held;
}

struct ScopedNoUnnamedFiles::Mount {
    Mount(const fs::path& folder, const fs::path& backing) : mirror(backing, folder) {}
    ScopedFuseMirror mirror;
};

ScopedNoUnnamedFiles::ScopedNoUnnamedFiles(const fs::path& folder, const fs::path& backing) {
    TestPrefix::MakeDir(backing);
    m_pMount = std::make_unique<Mount>(folder, backing);
    m_bReady = m_pMount->mirror.Mounted();
}

ScopedNoUnnamedFiles::~ScopedNoUnnamedFiles() = default;

} // namespace test
