#pragma once

// What a file HANDLE of this layer points to, for the layer's own sources.

#include "platform/win/WinTypes.h"

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace win {

// A descriptor that is closed when its owner lets go of it, or when another takes its place.
class UniqueFd {
public:
    UniqueFd() = default;
    ~UniqueFd() { Close(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    // Takes `fd` (or -1 for none), closing the one held before.
    UniqueFd& operator=(int fd) {
        Close();
        m_fd = fd;
        return *this;
    }
    operator int() const { return m_fd; }
    // Closes it now; false when close reports an error (written data may be lost).
    bool Close() {
        int fd = std::exchange(m_fd, -1);
        return fd < 0 || close(fd) == 0;
    }

private:
    int m_fd = -1;
};

struct FileObject {
    UniqueFd fd;
    std::string hostPath; // empty for a file that has no name
    dev_t device = 0;
    ino_t inode = 0;
    // What the open itself learned of the file, for the question that usually follows it at
    // once; later questions ask the file anew.
    std::optional<struct stat> atOpen;
    // A file made by CreateUnnamedFileW: the folder it was made in, and its hidden name there
    // where the file system could not make it without one; both until it is named.
    UniqueFd folderFd;
    std::string hiddenName;
};

inline FileObject* ObjectOf(HANDLE file) {
    return file != nullptr && file != INVALID_HANDLE_VALUE ? static_cast<FileObject*>(file)
                                                           : nullptr;
}

// Lets go of what an unnamed file holds besides its descriptor: its hidden name, if it was
// never named, and its folder. Part of CloseHandle.
void ReleaseUnnamedFile(FileObject& object);

} // namespace win
