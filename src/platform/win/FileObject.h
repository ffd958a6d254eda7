#pragma once

// What a file HANDLE of this layer points to, for the layer's own sources.

#include "platform/win/WinTypes.h"

#include <optional>
#include <string>
#include <sys/stat.h>

namespace win {

struct FileObject {
    int fd = -1;
    std::string hostPath; // empty for a file that has no name
    dev_t device = 0;
    ino_t inode = 0;
    // What the open itself learned of the file, for the question that usually follows it at
    // once; later questions ask the file anew.
    std::optional<struct stat> atOpen;
    // A file made by CreateUnnamedFileW: the folder it was made in, and its hidden name there
    // where the file system could not make it without one; both until it is named.
    int folderFd = -1;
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
