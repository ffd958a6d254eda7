// Files that have no name until they are whole (Linux's O_TMPFILE), and the hidden-name
// stand-in where a file system cannot make such a file.

#include "platform/win/FileApi.h"
#include "platform/win/Paths.h"
#include "platform/win/StandInName.h"
#include "platform/win/Text.h"
#include "platform/win/linux/FileObject.h"
#include "platform/win/linux/HostFiles.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

std::string RandomHiddenName() {
    std::array<unsigned char, 8> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            break; // no randomness at all: the exclusive creation still keeps files apart
        }
    }
    return StandInName(bytes);
}

// The hidden names of stand-in files that exist now, as whole host paths, so that a signal or
// an exit that skips the program's own clean-up removes them: the handler only reads this
// table and unlinks, which is safe inside a signal handler.
struct PendingName {
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
};
std::array<PendingName, 8> g_pending;

void RemovePendingNames() {
    for (PendingName& pending : g_pending) {
        if (pending.used.load(std::memory_order_acquire)) {
            unlink(pending.path);
        }
    }
}

extern "C" void EndBySignal(int signal) {
    RemovePendingNames();
    // The signal keeps its meaning: the program ends by it.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void WatchForEnds() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
            struct sigaction current {};
            // A signal that was ignored when the program started (nohup) stays ignored.
            if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
                struct sigaction handler {};
                handler.sa_handler = EndBySignal;
                sigemptyset(&handler.sa_mask);
                sigaction(signal, &handler, nullptr);
            }
        }
        // Qt ends the program with exit() when the display's connection breaks.
        std::atexit(RemovePendingNames);
    });
}

PendingName* AddPendingName(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return nullptr;
    }
    WatchForEnds();
    for (PendingName& pending : g_pending) {
        if (!pending.used.load(std::memory_order_relaxed)) {
            std::memcpy(pending.path, path.c_str(), path.size() + 1);
            pending.used.store(true, std::memory_order_release);
            return &pending;
        }
    }
    return nullptr;
}

void DropPendingName(const std::string& path) {
    for (PendingName& pending : g_pending) {
        if (pending.used.load(std::memory_order_acquire) && path == pending.path) {
            pending.used.store(false, std::memory_order_release);
        }
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `name` from the folder if it is still the file `file`, not one that took its place.
void UnlinkIfSame(int folderFd, const std::string& name, const struct stat& file) {
    struct stat st {};
    if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, file)) {
        unlinkat(folderFd, name.c_str(), 0);
    }
}

// Removes the stand-in files of this user that no running program holds any more (one that
// was killed outright): each holds a lock for as long as its program has it open.
void RemoveAbandonedStandIns(int folderFd, const std::string& own) {
    int listing = dup(folderFd);
    DIR* folder = listing >= 0 ? fdopendir(listing) : nullptr;
    if (folder == nullptr) {
        if (listing >= 0) {
            close(listing);
        }
        return;
    }
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (!IsStandInName(name) || name == own) {
            continue;
        }
        int fd = openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0) {
            UnlinkIfSame(folderFd, name, st);
        }
        if (fd >= 0) {
            close(fd);
        }
    }
    closedir(folder);
}

// Links the unnamed file of `fd` into the folder under `name`; fails with EEXIST when the name
// is taken.
int LinkDescriptor(int fd, int folderFd, const std::string& name) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != ENOENT) {
        return -1;
    }
    // Without /proc: a link by the descriptor itself, which needs more rights.
    return linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH);
}

// The folder that `windowsPath` names is still the folder that `folderFd` holds.
bool FolderStillNamed(std::wstring_view windowsFolder, int folderFd) {
    std::optional<std::string> host = ToHostPath(windowsFolder);
    struct stat named {};
    struct stat held {};
    return host && stat(host->c_str(), &named) == 0 && fstat(folderFd, &held) == 0 &&
           SameFile(named, held);
}

} // namespace

HANDLE CreateUnnamedHostFile(const std::string& hostFolder, unsigned mode) {
    // A file-size limit ends a write with an error, as a full disk does, not the process.
    static std::once_flag ignoreSizeLimit;
    std::call_once(ignoreSizeLimit, [] { std::signal(SIGXFSZ, SIG_IGN); });
    auto object = std::make_unique<FileObject>();
    object->folderFd = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (object->folderFd < 0) {
        return INVALID_HANDLE_VALUE;
    }
    auto permissions = static_cast<mode_t>(mode);
    // A folder that every user can write (a sticky /tmp) is no place for a file that others
    // may read: there the file is its owner's alone from the start, never readable by others
    // under its name. Elsewhere the mode and the user's umask hold.
    struct stat folder {};
    if (fstat(object->folderFd, &folder) != 0) {
        return INVALID_HANDLE_VALUE;
    }
    if ((folder.st_mode & S_IWOTH) != 0) {
        permissions &= S_IRUSR | S_IWUSR | S_IXUSR;
    }
    object->fd = openat(object->folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, permissions);
    if (object->fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No unnamed files here (FAT, some network file systems): a hidden name of its own.
        for (int attempt = 0; attempt < 100 && object->fd < 0; ++attempt) {
            std::string name = RandomHiddenName();
            object->fd = openat(object->folderFd, name.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
            if (object->fd >= 0) {
                object->hiddenName = name;
                object->hostPath = JoinHost(hostFolder, name);
                AddPendingName(object->hostPath);
                flock(object->fd, LOCK_EX | LOCK_NB);
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    struct stat st {};
    if (object->fd < 0 || fstat(object->fd, &st) != 0) {
        ReleaseUnnamedFile(*object);
        return INVALID_HANDLE_VALUE;
    }
    object->device = st.st_dev;
    object->inode = st.st_ino;
    if (!object->hiddenName.empty()) {
        RemoveAbandonedStandIns(object->folderFd, object->hiddenName);
    }
    return object.release();
}

HANDLE CreateUnnamedFileW(const wchar_t* folder, unsigned mode) {
    std::optional<std::string> host =
        folder != nullptr && *folder != L'\0' ? ToHostPath(folder) : std::nullopt;
    if (!host) {
        return INVALID_HANDLE_VALUE;
    }
    return CreateUnnamedHostFile(*host, mode);
}

BOOL FlushFileBuffers(HANDLE file) {
    FileObject* object = ObjectOf(file);
    if (object == nullptr) {
        return false;
    }
    return fsync(object->fd) == 0 ? 1 : 0;
}

BOOL LinkUnnamedFileW(HANDLE file, const wchar_t* path) {
    FileObject* object = ObjectOf(file);
    if (object == nullptr || object->folderFd < 0 || path == nullptr) {
        return false;
    }
    std::wstring_view windowsPath(path);
    std::size_t slash = windowsPath.find_last_of(L'\\');
    if (slash == std::wstring_view::npos || slash + 1 == windowsPath.size() ||
        !FolderStillNamed(windowsPath.substr(0, slash + 1), object->folderFd)) {
        return false;
    }
    std::string name = WideToUtf8(windowsPath.substr(slash + 1));
    struct stat own {};
    if (fstat(object->fd, &own) != 0) {
        return false;
    }
    if (!object->hiddenName.empty()) {
        if (renameat(object->folderFd, object->hiddenName.c_str(), object->folderFd,
                     name.c_str()) != 0) {
            return false;
        }
        DropPendingName(object->hostPath);
        object->hiddenName.clear();
    } else if (LinkDescriptor(object->fd, object->folderFd, name) != 0) {
        if (errno != EEXIST) {
            return false;
        }
        // The name is taken: the file gets a hidden name first and then replaces that entry
        // (a link itself, not what it points to) in one step.
        std::string hidden;
        for (int attempt = 0; attempt < 100 && hidden.empty(); ++attempt) {
            std::string candidate = RandomHiddenName();
            if (LinkDescriptor(object->fd, object->folderFd, candidate) == 0) {
                hidden = candidate;
            } else if (errno != EEXIST) {
                return false;
            }
        }
        if (hidden.empty() ||
            renameat(object->folderFd, hidden.c_str(), object->folderFd, name.c_str()) != 0) {
            if (!hidden.empty()) {
                UnlinkIfSame(object->folderFd, hidden, own);
            }
            return false;
        }
    }
    // The name is on the disk only once its folder is.
    if (fsync(object->folderFd) != 0) {
        UnlinkIfSame(object->folderFd, name, own);
        return false;
    }
    object->folderFd.Close();
    return 1;
}

HANDLE ReOpenFile(HANDLE file, DWORD access, DWORD /*shareMode*/, DWORD /*flags*/) {
    FileObject* object = ObjectOf(file);
    if (object == nullptr || access != GENERIC_READ) {
        return INVALID_HANDLE_VALUE;
    }
    // Through the handle itself, not a path: a file without a name has none, and /proc, which
    // would give one, is not mounted everywhere. The copy shares the file's position.
    auto reopened = std::make_unique<FileObject>();
    reopened->fd = fcntl(object->fd, F_DUPFD_CLOEXEC, 0);
    struct stat st {};
    if (reopened->fd < 0 || lseek(reopened->fd, 0, SEEK_SET) != 0 ||
        fstat(reopened->fd, &st) != 0) {
        return INVALID_HANDLE_VALUE;
    }
    reopened->device = st.st_dev;
    reopened->inode = st.st_ino;
    reopened->atOpen = st;
    return reopened.release();
}

void ReleaseUnnamedFile(FileObject& object) {
    if (object.folderFd < 0) {
        return;
    }
    if (!object.hiddenName.empty()) {
        // Exactly this file: should another have taken its name meanwhile, it stays.
        struct stat own {};
        own.st_dev = object.device;
        own.st_ino = object.inode;
        UnlinkIfSame(object.folderFd, object.hiddenName, own);
        DropPendingName(object.hostPath);
        object.hiddenName.clear();
    }
    object.folderFd.Close();
}

} // namespace win
