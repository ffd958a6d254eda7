/*
 * Finds files held open by trying to open each one alone, and gives the scope against unnamed
 * files nothing to do, as the scene makes none here.
 */
#include "HostScene.h"

#include <system_error>
#include <windows.h>

namespace test {

namespace fs = std::filesystem;

bool SceneMakesUnnamedFiles() {
    return false;
}

std::vector<fs::path> FilesHeldOpenBelow(const fs::path& folder) {
    // A file that some handle holds open cannot be opened without sharing.
    std::vector<fs::path> held;
    std::error_code error;
    // The error code keeps a missing folder from throwing; the result is then empty.
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) {
            continue;
        }
        HANDLE file = ::CreateFileW(entry.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
        } else if (::GetLastError() == ERROR_SHARING_VIOLATION) {
            // Other failures, such as denied access, do not show that a file is held.
            held.push_back(entry.path());
        }
    }
    return held;
}

struct ScopedNoUnnamedFiles::Mount {};

ScopedNoUnnamedFiles::ScopedNoUnnamedFiles(const fs::path&, const fs::path&) : m_bReady(true) {}

ScopedNoUnnamedFiles::~ScopedNoUnnamedFiles() = default;

} // namespace test
