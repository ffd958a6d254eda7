#pragma once

// What a scene's files do that differs by host, for cases that both hosts run with the
// expectation of each: defined for Linux in HostSceneLinux.cpp, for Windows in
// tests/windows/HostSceneWindows.cpp.

#include <filesystem>
#include <memory>
#include <vector>

namespace test {

// Whether the scene's folders make files without a name: Linux's file systems do (O_TMPFILE),
// Windows' do not, and an archive in the making is a hidden stand-in there.
bool SceneMakesUnnamedFiles();

// The files below `folder` that this process holds open, by path.
std::vector<std::filesystem::path> FilesHeldOpenBelow(const std::filesystem::path& folder);

// A folder that makes no files without a name, for the life of the object: on Linux a FUSE
// mirror of `backing` (made when missing) mounted onto it, which needs the right to mount; on
// Windows the folder as it is, since no Windows file system makes them.
class ScopedNoUnnamedFiles {
public:
    ScopedNoUnnamedFiles(const std::filesystem::path& folder, const std::filesystem::path& backing);
    ~ScopedNoUnnamedFiles();
    ScopedNoUnnamedFiles(const ScopedNoUnnamedFiles&) = delete;
    ScopedNoUnnamedFiles& operator=(const ScopedNoUnnamedFiles&) = delete;

    // False when the folder could not be made so.
    bool Ready() const { return m_bReady; }

    struct Mount; // what the host's half holds while it lasts

private:
    std::unique_ptr<Mount> m_pMount;
    bool m_bReady = false;
};

} // namespace test
