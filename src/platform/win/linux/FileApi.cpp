/*
 * Carries out the Windows file calls on POSIX descriptors. CreateFileW turns a path into a
 * heap-allocated FileObject whose pointer serves as the handle; the read, write, seek and
 * information calls find that object again through ObjectOf, and CloseHandle destroys it. The
 * status taken at opening travels in the object and answers the first information query. Queries
 * by path need no handle and go through StatWindowsPath, while the time functions work on FILETIME
 * ticks alone.
 */
#include "platform/win/FileApi.h"

#include "platform/win/FileTime.h"
#include "platform/win/Paths.h"
#include "platform/win/Text.h"
#include "platform/win/linux/FileObject.h"
#include "platform/win/linux/HostFiles.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// Signed, so that a value with the top bit set comes out negative, which FileTimeToSystemTime
// rejects.
long long TicksOf(const FILETIME& time) {
    return static_cast<long long>(JoinHalves(time.dwHighDateTime, time.dwLowDateTime));
}

FILETIME FileTimeOfTicks(unsigned long long ticks) {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// The host path of a Windows path whose folders are looked up without regard to case and whose
// name is taken as given; nothing when the path names no folder.
std::optional<std::string> FolderAndNameHostPath(std::wstring_view windowsPath) {
    std::size_t slash = windowsPath.find_last_of(L'\\');
    // The backslash stays on the folder, so that for Z:\a.txt the drive's root "Z:\" is looked up
    // and not a bare "Z:".
    std::optional<std::string> folder = slash == std::wstring_view::npos
                                            ? std::nullopt
                                            : ToHostPath(windowsPath.substr(0, slash + 1));
    if (!folder) {
        return std::nullopt;
    }
    // Trailing slashes go, but a lone "/" is kept; the return below turns it into an empty string,
    // so that a file in the root becomes "/a.txt" and not "//a.txt".
    while (folder->size() > 1 && folder->back() == '/') {
        folder->pop_back();
    }
    return (*folder == "/" ? std::string() : *folder) + "/" +
           WideToUtf8(windowsPath.substr(slash + 1));
}

// The host path of a file that a listing named: its exact spelling when that exists, else the
// folders without regard to case and the name as given.
std::optional<std::string> ListedHostPath(const wchar_t* path) {
    std::wstring_view windowsPath(path);
    if (std::optional<std::string> exact = ToExactHostPath(windowsPath)) {
        struct stat st {};
        // lstat, so that a link whose target is gone still counts as the entry that was listed.
        if (lstat(exact->c_str(), &st) == 0) {
            return exact;
        }
    }
    // Without a backslash there is no folder to split off and FolderAndNameHostPath would give
    // nothing, so the whole path takes the ordinary lookup.
    if (windowsPath.find(L'\\') == std::wstring_view::npos) {
        return ToHostPath(windowsPath);
    }
    return FolderAndNameHostPath(windowsPath);
}

// An entry opened to be replaced: the entry itself, when its folder lets this user remove it.
HANDLE OpenToReplace(const wchar_t* path) {
    std::optional<std::string> host = ToHostPath(path);
    if (!host) {
        return INVALID_HANDLE_VALUE;
    }
    // The folder is made once, never overwritten: GCC 12 sees a literal assigned over a
    // substring as an overlapping copy (-Wrestrict) at -O2 and above.
    const std::size_t slash = host->find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : host->substr(0, slash + 1);
    struct stat entry {};
    struct stat parent {};
    // The entry is examined without following a link, since the link itself would be replaced, but
    // its folder is followed to the real one, whose permissions decide.
    if (lstat(host->c_str(), &entry) != 0 || stat(folder.c_str(), &parent) != 0) {
        return INVALID_HANDLE_VALUE;
    }
    uid_t user = geteuid();
    // In a folder with the sticky bit, such as a /tmp of mode 1777, write permission is not
    // enough: only root, the entry's owner or the folder's owner may remove an entry.
    bool sticky = (parent.st_mode & S_ISVTX) != 0 && user != 0 && entry.st_uid != user &&
                  parent.st_uid != user;
    // Removing a name takes write and search permission on the folder, not on the file. AT_EACCESS
    // checks with the effective user, the same identity as the sticky test above.
    if (S_ISDIR(entry.st_mode) || sticky ||
        faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return INVALID_HANDLE_VALUE;
    }
    auto object = std::make_unique<FileObject>();
    // O_PATH needs no read permission on the file, and with O_NOFOLLOW it yields a link itself.
    // The descriptor identifies the entry but cannot be read or written.
    object->fd = open(host->c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (object->fd < 0) {
        return INVALID_HANDLE_VALUE;
    }
    object->hostPath = *host;
    object->device = entry.st_dev;
    object->inode = entry.st_ino;
    object->atOpen = entry;
    return object.release();
}

} // namespace

// Two requests are served, both for existing files: exactly DELETE, which prepares a replacement,
// and exactly GENERIC_READ. Other combinations of access and creation fail. Sharing mode,
// security, flags and template have no effect.
HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD /*shareMode*/, void* /*security*/,
                   DWORD creation, DWORD /*flags*/, HANDLE /*templateFile*/) {
    if (path == nullptr || *path == L'\0') {
        return INVALID_HANDLE_VALUE;
    }
    if (creation == OPEN_EXISTING && access == DELETE) {
        return OpenToReplace(path);
    }
    if (creation != OPEN_EXISTING || access != GENERIC_READ) {
        return INVALID_HANDLE_VALUE;
    }
    // Non-blocking, so that a FIFO that took a file's place cannot block the caller; reading a
    // regular file is not affected by it.
    constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    auto object = std::make_unique<FileObject>();
    // The folder of a running walk is tried first; only when that gives no descriptor is the path
    // resolved from its root.
    object->fd = OpenInWalk(path, kReadFlags, object->hostPath);
    if (object->fd < 0) {
        std::optional<std::string> host = ListedHostPath(path);
        if (!host) {
            return INVALID_HANDLE_VALUE;
        }
        object->hostPath = *host;
        object->fd = open(host->c_str(), kReadFlags);
    }
    if (object->fd < 0) {
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    // Asked of the descriptor and not of the path, so the answer describes the file that was
    // opened even if the name has since passed to another. Folders, FIFOs and devices are turned
    // away here.
    if (fstat(object->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return INVALID_HANDLE_VALUE;
    }
    object->device = st.st_dev;
    object->inode = st.st_ino;
    object->atOpen = st;
    // Ownership passes to the caller, who gives it back through CloseHandle.
    return object.release();
}

// One read call per request, repeated only when a signal interrupts it. At the end of the file it
// succeeds with *read at 0, so callers must look at the count to stop.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* read, void* /*overlapped*/) {
    FileObject* object = ObjectOf(file);
    if (object == nullptr || read == nullptr) {
        return false;
    }
    ssize_t n = 0;
    do {
        n = ::read(object->fd, buffer, bytes);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        *read = 0;
        return false;
    }
    *read = static_cast<DWORD>(n);
    return 1;
}

// write may take less than it is given, so the loop goes on from what is done: if 6 of 10 bytes go
// out, the next round offers 4 from data + 6. On failure *written still tells how many bytes went
// out.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* written, void* /*overlapped*/) {
    FileObject* object = ObjectOf(file);
    if (object == nullptr) {
        return false;
    }
    const char* data = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < bytes) {
        ssize_t n = write(object->fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too, otherwise a descriptor that takes nothing would keep the
        // loop running for ever.
        if (n <= 0) {
            if (written != nullptr) {
                *written = done;
            }
            return false;
        }
        done += static_cast<DWORD>(n);
    }
    if (written != nullptr) {
        *written = done;
    }
    return 1;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method) {
    FileObject* object = ObjectOf(file);
    if (object == nullptr) {
        return false;
    }
    // Moving past the end does not change the file's size; a later write or SetEndOfFile does.
    off_t at = lseek(object->fd, static_cast<off_t>(distance.QuadPart),
                     method == FILE_CURRENT ? SEEK_CUR : SEEK_SET);
    if (at < 0) {
        return false;
    }
    if (position != nullptr) {
        position->QuadPart = static_cast<LONGLONG>(at);
    }
    return 1;
}

BOOL SetEndOfFile(HANDLE file) {
    FileObject* object = ObjectOf(file);
    if (object == nullptr) {
        return false;
    }
    // A move by 0 only reads the position. ftruncate then cuts the file there, or extends it with
    // zeros when the position lies past the end.
    off_t at = lseek(object->fd, 0, SEEK_CUR);
    return at >= 0 && ftruncate(object->fd, at) == 0 ? 1 : 0;
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
    FileObject* object = ObjectOf(file);
    struct stat st {};
    if (information == nullptr) {
        return false;
    }
    // The status from opening is used once and then dropped, which spares the first query an
    // fstat. Later queries ask the descriptor and so see a file that has changed meanwhile.
    if (object != nullptr && object->atOpen) {
        st = *object->atOpen;
        object->atOpen.reset();
    } else if (object == nullptr || fstat(object->fd, &st) != 0) {
        return false;
    }
    auto size = static_cast<unsigned long long>(st.st_size);
    auto device = static_cast<unsigned long long>(st.st_dev);
    auto inode = static_cast<unsigned long long>(st.st_ino);
    information->dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    // st_ctim is the time of the last change to the inode, so a chmod moves this value as well.
    information->ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    information->ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    information->ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    // Folds 64 bits into 32: device 0x100000002 gives 2 ^ 1 = 3. Different devices can therefore
    // share a number.
    information->dwVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
    information->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    information->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    information->nFileIndexHigh = static_cast<DWORD>(inode >> 32);
    information->nFileIndexLow = static_cast<DWORD>(inode & 0xFFFFFFFFu);
    return 1;
}

BOOL CloseHandle(HANDLE file) {
    // Takes ownership back, so the object is gone on return and the handle must not be used again.
    std::unique_ptr<FileObject> object(ObjectOf(file));
    if (object == nullptr) {
        return false;
    }
    // The result is kept while ReleaseUnnamedFile runs, which happens even when closing failed and
    // must come before the object is destroyed.
    bool closed = object->fd.Close();
    ReleaseUnnamedFile(*object);
    return closed ? 1 : 0;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
    if (utc == nullptr || local == nullptr) {
        return false;
    }
    long long seconds = TicksOf(*utc) / kTicksPerSecond - kEpochDifference;
    auto when = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // The offset is the one in force at that moment, not today's: a July time in Germany gets 7200
    // seconds, a January time 3600. If the conversion fails the time stays in UTC.
    long offset = localtime_r(&when, &tm) != nullptr ? tm.tm_gmtoff : 0;
    // Near the start of the scale a zone west of Greenwich would push the sum below zero, so it is
    // held at 0.
    long long ticks = TicksOf(*utc) + static_cast<long long>(offset) * kTicksPerSecond;
    *local = FileTimeOfTicks(static_cast<unsigned long long>(ticks < 0 ? 0 : ticks));
    return 1;
}

// Splits the time as it stands, with no zone applied; for local fields it has to pass through
// FileTimeToLocalFileTime first.
BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* system) {
    if (time == nullptr || system == nullptr || TicksOf(*time) < 0) {
        return false;
    }
    long long ticks = TicksOf(*time);
    auto when = static_cast<std::time_t>(ticks / kTicksPerSecond - kEpochDifference);
    std::tm tm{};
    // 30827 is the last year that a SYSTEMTIME may hold.
    if (gmtime_r(&when, &tm) == nullptr || tm.tm_year + 1900 > 30827) {
        return false;
    }
    system->wYear = static_cast<WORD>(tm.tm_year + 1900);
    system->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    system->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    system->wDay = static_cast<WORD>(tm.tm_mday);
    system->wHour = static_cast<WORD>(tm.tm_hour);
    system->wMinute = static_cast<WORD>(tm.tm_min);
    // The C library allows second 60 for a leap second, which SYSTEMTIME has no room for.
    system->wSecond = static_cast<WORD>(std::min(tm.tm_sec, 59));
    // A tick is 100 ns, so 10000 make a millisecond: 12345678 ticks are 1234 ms, of which 234
    // remain beside the full second.
    system->wMilliseconds = static_cast<WORD>((ticks / 10000) % 1000);
    return 1;
}

// Links are followed, so a link to a folder counts as one; a failed lookup and a file both give
// false.
BOOL PathIsDirectoryW(const wchar_t* path) {
    struct stat st {};
    return path != nullptr && *path != L'\0' && StatWindowsPath(path, st) && S_ISDIR(st.st_mode);
}

BOOL PathFileExistsW(const wchar_t* path) {
    struct stat st {};
    return path != nullptr && *path != L'\0' && StatWindowsPath(path, st);
}

BOOL GetFileAttributesExW(const wchar_t* path, GET_FILEEX_INFO_LEVELS level,
                          WIN32_FILE_ATTRIBUTE_DATA* data) {
    struct stat st {};
    if (level != GetFileExInfoStandard || data == nullptr || path == nullptr || *path == L'\0' ||
        !StatWindowsPath(path, st)) {
        return false;
    }
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Read-only means that nobody has a write bit: mode 0444 is, 0644 is not, even for a user who
    // may not write to it.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    // A folder reports size 0 instead of the size its own entry list takes on the host.
    auto size = static_cast<unsigned long long>(S_ISDIR(st.st_mode) ? 0 : st.st_size);
    data->dwFileAttributes = attributes;
    data->ftCreationTime = FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    data->ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data->ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    return true;
}

} // namespace win
