#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace test {

// An ext4 file system in an image file, loop-mounted on a folder (a journal commit every
// second) for the life of the object: a disk whose state can be copied at any moment, as a
// power cut would leave it. Mounting needs the right to; Mounted() tells whether it worked.
class ScopedLoopImage {
public:
    ScopedLoopImage(const std::filesystem::path& image, const std::filesystem::path& folder,
                    unsigned megabytes);
    ~ScopedLoopImage();
    ScopedLoopImage(const ScopedLoopImage&) = delete;
    ScopedLoopImage& operator=(const ScopedLoopImage&) = delete;
    bool Mounted() const { return m_bMounted; }

    // A copy of the image as the disk holds it now, what a power cut would leave.
    bool CopyImage(const std::filesystem::path& copy) const;

private:
    std::filesystem::path m_image;
    std::filesystem::path m_folder;
    bool m_bMounted = false;
};

// A file of an ext4 image as the next mount would find it (the journal replayed, then read
// with debugfs) into `out`; false when the image has no such file.
bool ReadFromExt4Image(const std::filesystem::path& image, const std::string& path,
                       const std::filesystem::path& out);
} // namespace test
