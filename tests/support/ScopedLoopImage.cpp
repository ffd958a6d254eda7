/*
 * Makes, mounts and copies an ext4 image by shell commands, and reads single files back out of an
 * image without mounting it. The reader repairs the image it is given, so it wants a copy and not
 * the image that is still mounted.
 */
#include "ScopedLoopImage.h"

#include "HostCommand.h"

#include <unistd.h>

namespace test {

ScopedLoopImage::ScopedLoopImage(const std::filesystem::path& image,
                                 const std::filesystem::path& folder, unsigned megabytes)
    : m_image(image), m_folder(folder) {
    std::filesystem::create_directories(folder);
    // Without root just the folder is made, and Mounted() stays false.
    if (geteuid() != 0) {
        return;
    }
    // A step that fails stops the chain before the mount.
    m_bMounted =
        RunCommand("truncate -s " + std::to_string(megabytes) + "M " + ShellQuoted(image)) == 0 &&
        RunCommand("mkfs.ext4 -q -F " + ShellQuoted(image) + " >/dev/null 2>&1") == 0 &&
        RunCommand("mount -t ext4 -o loop,commit=1 " + ShellQuoted(image) + " " +
                   ShellQuoted(folder) + " 2>/dev/null") == 0;
}

ScopedLoopImage::~ScopedLoopImage() {
    if (m_bMounted) {
        RunCommand("umount " + ShellQuoted(m_folder) + " || umount -l " + ShellQuoted(m_folder));
    }
}

bool ScopedLoopImage::CopyImage(const std::filesystem::path& copy) const {
    return RunCommand("cp --sparse=always " + ShellQuoted(m_image) + " " + ShellQuoted(copy)) == 0;
}

bool ReadFromExt4Image(const std::filesystem::path& image, const std::string& path,
                       const std::filesystem::path& out) {
    // An older result would pass the existence check below, which alone decides the answer.
    std::filesystem::remove(out);
    // As the next mount would find it: the journal replayed first.
    RunCommand("e2fsck -fy " + ShellQuoted(image) + " >/dev/null 2>&1");
    RunCommand("debugfs -R \"dump " + path + " " + out.string() + "\" " + ShellQuoted(image) +
               " >/dev/null 2>&1");
    return std::filesystem::exists(out);
}

} // namespace test
