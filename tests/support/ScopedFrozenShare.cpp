#include "ScopedFrozenShare.h"

#include "HostCommand.h"

#include <fstream>

namespace test {

ScopedFrozenShare::ScopedFrozenShare(const std::filesystem::path& source,
                                     const std::filesystem::path& folder)
    : m_folder(folder), m_flag(folder.string() + ".frozen") {
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(folder);
    // Answers at once until it is mounted, then not at all once the flag exists.
    RunCommand("setsid /usr/bin/python3 " + ShellQuoted(TARVOK_SLOWFS) + " " + ShellQuoted(source) +
               " " + ShellQuoted(folder) + " 0 " + ShellQuoted(m_flag) +
               " </dev/null >/dev/null 2>&1 &");
    // mountpoint(1) waits for the mount to appear; a share that cannot mount gives up.
    m_bMounted = RunCommand("for i in $(seq 600); do mountpoint -q " + ShellQuoted(folder) +
                            " && exit 0; sleep 0.05; done; exit 1") == 0;
    if (m_bMounted) {
        std::ofstream(m_flag).put('1');
    }
}

ScopedFrozenShare::~ScopedFrozenShare() {
    Thaw();
    if (m_bMounted) {
        RunCommand("fusermount -u " + ShellQuoted(m_folder) + " || fusermount -uz " +
                   ShellQuoted(m_folder));
    }
}

void ScopedFrozenShare::Thaw() {
    std::error_code error;
    std::filesystem::remove(m_flag, error);
}

} // namespace test
