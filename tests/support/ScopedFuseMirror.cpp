/*
 * Runs bindfs in the host's shell to lay the source over the folder, and undoes the mount on
 * destruction if that command returned 0.
 */
#include "ScopedFuseMirror.h"

#include "HostCommand.h"

namespace test {

ScopedFuseMirror::ScopedFuseMirror(const std::filesystem::path& source,
                                   const std::filesystem::path& folder)
    : m_folder(folder) {
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(folder);
    m_bMounted = RunCommand("bindfs " + ShellQuoted(source) + " " + ShellQuoted(folder) +
                            " >/dev/null 2>&1") == 0;
}

ScopedFuseMirror::~ScopedFuseMirror() {
    if (m_bMounted) {
        // The lazy unmount (-uz) runs when the plain one fails, as with files still open.
        RunCommand("fusermount -u " + ShellQuoted(m_folder) + " || fusermount -uz " +
                   ShellQuoted(m_folder));
    }
}

} // namespace test
