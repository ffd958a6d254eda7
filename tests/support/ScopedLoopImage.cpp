#include "ScopedLoopImage.h"

#include "ArchiveCheck.h"

#include <unistd.h>

namespace test {

namespace {

std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

} // namespace

ScopedLoopImage::ScopedLoopImage(const std::filesystem::path& image,
                                 const std::filesystem::path& folder, unsigned megabytes)
    : m_image(image), m_folder(folder) {
    std::filesystem::create_directories(folder);
    if (geteuid() != 0) {
        return;
    }
    m_bMounted =
        RunCommand("truncate -s " + std::to_string(megabytes) + "M " + Quoted(image)) == 0 &&
        RunCommand("mkfs.ext4 -q -F " + Quoted(image) + " >/dev/null 2>&1") == 0 &&
        RunCommand("mount -t ext4 -o loop,commit=1 " + Quoted(image) + " " + Quoted(folder) +
                   " 2>/dev/null") == 0;
}

ScopedLoopImage::~ScopedLoopImage() {
    if (m_bMounted) {
        RunCommand("umount " + Quoted(m_folder) + " || umount -l " + Quoted(m_folder));
    }
}

bool ScopedLoopImage::CopyImage(const std::filesystem::path& copy) const {
    return RunCommand("cp --sparse=always " + Quoted(m_image) + " " + Quoted(copy)) == 0;
}

bool ReadFromExt4Image(const std::filesystem::path& image, const std::string& path,
                       const std::filesystem::path& out) {
    std::filesystem::remove(out);
    // As the next mount would find it: the journal replayed first.
    RunCommand("e2fsck -fy " + Quoted(image) + " >/dev/null 2>&1");
    RunCommand("debugfs -R \"dump " + path + " " + out.string() + "\" " + Quoted(image) +
               " >/dev/null 2>&1");
    return std::filesystem::exists(out);
}

} // namespace test
