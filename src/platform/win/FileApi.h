#pragma once

// File tests and file information on Windows paths.

#include "platform/win/WinTypes.h"

#include <memory>
#include <stop_token>
#include <string>

namespace win {

// True when the path names an existing directory; a trailing backslash is allowed and an
// empty text is no directory.
BOOL PathIsDirectoryW(const wchar_t* path);

// True when the path names an existing file or directory.
BOOL PathFileExistsW(const wchar_t* path);

// Attributes, 64-bit size and times of a file, following links.
BOOL GetFileAttributesExW(const wchar_t* path, GET_FILEEX_INFO_LEVELS level,
                          WIN32_FILE_ATTRIBUTE_DATA* data);

// A host time in seconds and nanoseconds as a FILETIME; times beyond what a FILETIME holds are
// its first or last value.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds);

// Files by handle. Only what the program does with them is supported:
// - OPEN_EXISTING with GENERIC_READ opens a regular file to read it. The folders of the path
//   are looked up without regard to case, the name as given (the program opens names that a
//   listing returned, and a file that vanished is never replaced by one whose name differs in
//   case). Anything else but a regular file is refused with ERROR_ACCESS_DENIED.
// - OPEN_EXISTING with DELETE opens an entry itself (a link, not what it points to) to replace
//   it: refused with ERROR_ACCESS_DENIED for a folder, and where the folder that holds it does
//   not let this user remove it (no right to write there; a sticky folder where neither the
//   folder nor the entry is the user's). The handle tells the entry's identity.
// Share modes, security attributes, flags and templates are not looked at.
HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD shareMode, void* security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, DWORD* read, void* overlapped);
// Writes all of the bytes, or fails.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytes, DWORD* written, void* overlapped);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* position, DWORD method);
BOOL SetEndOfFile(HANDLE file);
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
// False when data written through the handle may be lost.
BOOL CloseHandle(HANDLE file);

// A new file in `folder` (a Windows path) that has no name: no other program can see, open,
// block or guess it, and it is gone with its last handle, however the program ends (Linux's
// O_TMPFILE). LinkUnnamedFileW gives it its name once it is whole. Where the folder's file
// system cannot make a file without a name (FAT, some network file systems), the file gets a
// hidden name of random letters instead, made exclusively and never through a link; that name
// is removed when the handle is closed, when a signal ends the program and on exit(), and a
// later such file in the same folder removes those that a killed program left. `mode` is the
// host's permission bits, less the umask; in a folder that every user may write (a sticky
// /tmp), the owner's bits alone. Writing past a file-size limit fails like a full disk.
HANDLE CreateUnnamedFileW(const wchar_t* folder, unsigned mode);
// The file's data and size are on the disk when this returns true.
BOOL FlushFileBuffers(HANDLE file);
// Gives a file made by CreateUnnamedFileW the name `path`, in the folder it was made in, which
// must still be the folder that `path` names (false when it was moved meanwhile). An
// entry of that name is replaced, a link itself rather than what it points to. The folder is
// flushed to the disk afterwards; false when anything fails, and then no name of the file is
// left. The caller flushes the file first (FlushFileBuffers).
BOOL LinkUnnamedFileW(HANDLE file, const wchar_t* path);
// A second handle to a file made by this layer, reading from its start; only GENERIC_READ.
// Reads a file that has no name. It shares the position of the first handle: the first is not
// used while the second reads.
HANDLE ReOpenFile(HANDLE file, DWORD access, DWORD shareMode, DWORD flags);

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
// False for a time past what a SYSTEMTIME holds (the year 30827).
BOOL FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* system);

// One walk through folders. While one exists, CFileFind and GetFileAttributesExW keep the
// folders of the walk open: a folder below one that the walk holds is opened from there, a
// folder listed again right after its listing is read once, and a file of the folder listed
// last is asked about through that folder's handle. Outside a walk nothing is kept, so no later
// listing or question is answered from a folder that was replaced meanwhile. Scopes do not
// nest: an inner one changes nothing. A stop requested of the outer scope's token ends a
// listing under way at its next entry (it lists what it has read), so that a walk that is no
// longer wanted waits for no slow share.
//
// The scope is ambient, not an argument, because the calls it speeds up are the Windows API's,
// which take no context; a native build replaces this layer and its calls keep their shape.
// Its extent is kept visible where it matters: each walk's caller holds one for one source
// (CollectFiles, CountSource, the packing of a source), and WalkFiles asks for it by reference.
class FolderHandleScope {
public:
    explicit FolderHandleScope(std::stop_token stop = {});
    ~FolderHandleScope();
    FolderHandleScope(const FolderHandleScope&) = delete;
    FolderHandleScope& operator=(const FolderHandleScope&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state; // none for an inner scope
};

// Whether the walk of this thread (its FolderHandleScope) was asked to stop.
bool WalkStopRequested();

} // namespace win
