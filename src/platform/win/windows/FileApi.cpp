/*
 * Carries the layer's file calls to the Windows API and returns the API's own handles, so one from
 * CreateFileW goes straight into the read, write, seek and information calls. Structures cross by
 * reinterpreted pointer or by copied value. Apart from the files, a per-thread pointer leads to
 * the stop token of the current walk, set by the outermost FolderHandleScope and polled through
 * WalkStopRequested.
 */
#include "platform/win/FileApi.h"

#include "platform/win/windows/Native.h"

// Files on Windows: the API itself, with the layer's promises kept where the API's defaults
// differ (a write that writes everything, attributes that follow links).

namespace win {

// The open follows links because FILE_FLAG_OPEN_REPARSE_POINT is absent, so a link whose target is
// gone gives false.
bool native::InformationOf(const wchar_t* path, ::BY_HANDLE_FILE_INFORMATION& info) {
    // Backup semantics: folders open too; no access right is asked but the attributes'.
    ::HANDLE handle = ::CreateFileW(path, FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    return known;
}

BOOL PathIsDirectoryW(const wchar_t* path) {
    if (path == nullptr || *path == L'\0') {
        return false;
    }
    ::DWORD attributes = ::GetFileAttributesW(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would make a missing
    // path look like a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

BOOL PathFileExistsW(const wchar_t* path) {
    // Looks at the link itself, so a dangling link exists here while GetFileAttributesExW fails on
    // it.
    return path != nullptr && *path != L'\0' &&
           ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL GetFileAttributesExW(const wchar_t* path, GET_FILEEX_INFO_LEVELS /*level*/,
                          WIN32_FILE_ATTRIBUTE_DATA* data) {
    if (path == nullptr || data == nullptr ||
        !::GetFileAttributesExW(path, ::GetFileExInfoStandard,
                                native::As<::WIN32_FILE_ATTRIBUTE_DATA>(data))) {
        return false;
    }
    if ((data->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return true;
    }
    // A link: what it points to, as on the other host.
    ::BY_HANDLE_FILE_INFORMATION info{};
    // On failure data already holds the link's own values from the first call, so callers must not
    // rely on it after false.
    if (!native::InformationOf(path, info)) {
        return false;
    }
    data->dwFileAttributes = info.dwFileAttributes;
    data->ftCreationTime = *native::As<FILETIME>(&info.ftCreationTime);
    data->ftLastAccessTime = *native::As<FILETIME>(&info.ftLastAccessTime);
    data->ftLastWriteTime = *native::As<FILETIME>(&info.ftLastWriteTime);
    data->nFileSizeHigh = info.nFileSizeHigh;
    data->nFileSizeLow = info.nFileSizeLow;
    return true;
}

HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD shareMode, void* security,
                   DWORD creation, DWORD flags, HANDLE templateFile) {
    return ::CreateFileW(path, access, shareMode, static_cast<::SECURITY_ATTRIBUTES*>(security),
                         creation, flags, templateFile);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* read, void* /*overlapped*/) {
    ::DWORD done = 0;
    BOOL ok = ::ReadFile(file, buffer, bytes, &done, nullptr);
    // Reading at the end of the file succeeds with a count of 0; a failure also gives 0, so only
    // the result tells them apart.
    if (read != nullptr) {
        *read = ok ? done : 0;
    }
    return ok;
}

// Repeats the API call until all bytes are out: if 6 of 10 are taken, the next call offers the 4
// from data + 6. Zero bytes succeed without calling the API.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* written, void* /*overlapped*/) {
    const auto* data = static_cast<const char*>(buffer);
    DWORD total = 0;
    while (total < bytes) {
        ::DWORD done = 0;
        // A successful call that wrote nothing counts as failure, or the loop might never end;
        // written then reports what earlier calls stored.
        if (!::WriteFile(file, data + total, bytes - total, &done, nullptr) || done == 0) {
            if (written != nullptr) {
                *written = total;
            }
            return false;
        }
        total += done;
    }
    if (written != nullptr) {
        *written = total;
    }
    return true;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method) {
    ::LARGE_INTEGER to{};
    to.QuadPart = distance.QuadPart;
    ::LARGE_INTEGER now{};
    if (!::SetFilePointerEx(file, to, &now, method)) {
        return false;
    }
    if (position != nullptr) {
        position->QuadPart = now.QuadPart;
    }
    return true;
}

// Cuts or extends the file at its current position, so SetFilePointerEx comes first.
BOOL SetEndOfFile(HANDLE file) {
    return ::SetEndOfFile(file);
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
    return ::GetFileInformationByHandle(file,
                                        native::As<::BY_HANDLE_FILE_INFORMATION>(information));
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
    return ::FileTimeToLocalFileTime(native::As<const ::FILETIME>(utc),
                                     native::As<::FILETIME>(local));
}

BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* system) {
    return ::FileTimeToSystemTime(native::As<const ::FILETIME>(time),
                                  native::As<::SYSTEMTIME>(system));
}

BOOL FlushFileBuffers(HANDLE file) {
    return ::FlushFileBuffers(file);
}

HANDLE ReOpenFile(HANDLE file, DWORD access, DWORD /*shareMode*/, DWORD flags) {
    // The files of this layer are open for writing and some delete themselves: a reader must
    // share both.
    return ::ReOpenFile(file, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        flags);
}

// On Windows a walk keeps nothing: the file system caches what it lists.
struct FolderHandleScope::State {
    std::stop_token stop;
};

namespace {

thread_local FolderHandleScope::State* t_walk = nullptr;

} // namespace

FolderHandleScope::FolderHandleScope(std::stop_token stop) {
    // A nested scope leaves m_state empty and its token is dropped; the outermost token governs
    // the thread until that scope ends.
    if (t_walk == nullptr) {
        m_state = std::make_unique<State>(State{std::move(stop)});
        t_walk = m_state.get();
    }
}

FolderHandleScope::~FolderHandleScope() {
    // Only the scope that set the pointer clears it, and it must end on the thread it began on, as
    // t_walk is per thread.
    if (m_state) {
        t_walk = nullptr;
    }
}

bool WalkStopRequested() {
    // Outside a walk there is no token, so the answer is false.
    return t_walk != nullptr && t_walk->stop.stop_requested();
}

} // namespace win
