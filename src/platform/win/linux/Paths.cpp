/*
 * Translates Windows paths to host paths and back through the drive links in the prefix's
 * dosdevices folder. A path going to the host is first normalised by FullPathName, then split into
 * its drive's host folder and the rest. The joined result is tried as spelled, then again if the
 * drive links have changed, and at last component by component without regard to case. The way
 * back resolves links and picks the drive whose root covers most of the path. Both ways read one
 * cached drive table shared by all threads, which is replaced as a whole and never edited once
 * published.
 */
#include "platform/win/Paths.h"

#include "platform/win/FileApi.h"
#include "platform/win/Text.h"
#include "platform/win/linux/HostFiles.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace win {

namespace {

// The index is the letter's distance from A, so C: is at 2 and Z: at 25.
struct DriveTable {
    std::string prefix;
    std::array<std::string, 26> roots; // empty: no such drive
};

// The resolved path, or an empty string when it does not exist or cannot be resolved. Callers use
// the empty string as the test for failure.
std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// Either case is accepted: 'c' and 'C' both give 2. Anything but an ASCII letter gives -1, which
// callers must rule out before they index the table.
int DriveIndex(wchar_t letter) {
    letter = ToUpperAscii(letter);
    if (letter >= L'A' && letter <= L'Z') {
        return letter - L'A';
    }
    return -1;
}

// Identity and modification time of the dosdevices folder. Adding, removing or renaming a link
// changes the folder's time, so two equal states mean that the links need not be read again.
// Changing what lies behind a link does not show here.
struct DevicesState {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed {};
    bool operator==(const DevicesState& other) const {
        return device == other.device && inode == other.inode &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// A folder that cannot be read gives the zero state. Two such results compare equal, so a prefix
// without dosdevices is not loaded anew at every miss.
DevicesState StateOf(const std::string& devices) {
    struct stat st {};
    if (stat(devices.c_str(), &st) != 0) {
        return {};
    }
    return {st.st_dev, st.st_ino, st.st_mtim};
}

// The drive table as last read. Shared by every thread that maps a path (the counting
// workers too), so it is replaced under its lock and handed out as a snapshot; never
// destroyed, since a worker may still map a path while the program ends. The lock is held only
// to look at the table or to swap it: reading the drive links asks every drive's root, which
// may be a share that no longer answers, and no other thread waits for that.
struct CachedDrives {
    std::mutex mutex;
    DevicesState state;
    std::shared_ptr<const DriveTable> table;
};

CachedDrives& Cache() {
    static auto* cache = new CachedDrives;
    return *cache;
}

struct LoadedDrives {
    DevicesState state;
    std::shared_ptr<const DriveTable> table;
};

// Reads the drive links of `prefix`, without the cache's lock.
LoadedDrives Load(const std::string& prefix) {
    auto table = std::make_shared<DriveTable>();
    std::string devices = prefix + "/dosdevices";
    LoadedDrives loaded;
    loaded.state = StateOf(devices); // before the links: a change while they are read shows
    table->prefix = prefix;
    bool rootMapped = false;
    if (DIR* dir = opendir(devices.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            std::string_view name = entry->d_name;
            // A drive link is exactly a letter and a colon. This passes over "." and ".." as well
            // as longer names such as "c::" or "com1".
            if (name.size() != 2 || name[1] != ':') {
                continue;
            }
            int index = DriveIndex(static_cast<wchar_t>(name[0]));
            if (index < 0) {
                continue;
            }
            std::string root = RealPath(devices + "/" + std::string(name));
            struct stat st {};
            // A dangling link, or one that leads to something other than a folder, leaves its slot
            // empty, and the drive then counts as unmapped.
            if (root.empty() || stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                continue;
            }
            rootMapped = rootMapped || root == "/";
            table->roots[static_cast<std::size_t>(index)] = root;
        }
        closedir(dir);
    }
    if (!rootMapped) {
        // Some drive must cover "/", or ToWindowsPath would have no drive for a host path outside
        // the other roots. Without one, slot 25 (Z:) becomes "/", whatever a z: link gave it
        // before.
        table->roots[25].assign(1, '/'); // assign(): GCC 12 warns falsely on = "/"
    }
    loaded.table = std::move(table);
    return loaded;
}

// The drive table of the current prefix. It is read once per prefix: lookups run on the
// cached table, and a lookup that misses asks RefreshDrives whether the drive links changed.
std::shared_ptr<const DriveTable> Drives() {
    CachedDrives& cache = Cache();
    // Asked at each call and compared as text, so a changed environment variable leads to a new
    // table.
    const std::string prefix = WinePrefix();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.table != nullptr && cache.table->prefix == prefix) {
            return cache.table;
        }
    }
    LoadedDrives loaded = Load(prefix);
    std::lock_guard lock(cache.mutex);
    // Another thread may have read the same prefix meanwhile: either table is as good.
    if (cache.table == nullptr || cache.table->prefix != prefix) {
        cache.state = loaded.state;
        cache.table = std::move(loaded.table);
    }
    // The pointer is copied while the lock is still held; the caller's copy then keeps that table
    // alive even after another thread swaps it.
    return cache.table;
}

// Reads the drive table anew when a drive link was added, removed or replaced since it was
// read (the dosdevices folder changed). True when it was read anew.
bool RefreshDrives() {
    CachedDrives& cache = Cache();
    // Holding this snapshot keeps the old table's address from being reused, so the pointer
    // comparisons below reliably tell whether the table was replaced.
    const std::shared_ptr<const DriveTable> current = Drives();
    DevicesState seen;
    {
        std::lock_guard lock(cache.mutex);
        if (cache.table != current) {
            return true; // read anew by another thread since
        }
        // Copied under the same lock as the comparison, so this state belongs to `current` and not
        // to a later table.
        seen = cache.state;
    }
    if (StateOf(current->prefix + "/dosdevices") == seen) {
        return false;
    }
    LoadedDrives loaded = Load(current->prefix);
    std::lock_guard lock(cache.mutex);
    // If another thread swapped the table during the load, its table stays and this one is
    // dropped. The answer is true either way, since the caller's earlier lookup used an older
    // table.
    if (cache.table == current) {
        cache.state = loaded.state;
        cache.table = std::move(loaded.table);
    }
    return true;
}

struct SplitPath {
    std::string root;  // the drive's host folder
    std::wstring full; // the normalised Windows path, beginning with "X:\\"
};

// Nothing for an empty path, an unmapped drive or a UNC path, whose second character is a
// backslash and not a colon.
std::optional<SplitPath> Split(std::wstring_view windowsPath) {
    if (windowsPath.empty()) {
        return std::nullopt;
    }
    std::wstring full = FullPathName(windowsPath);
    if (full.size() < 2 || full[1] != L':') {
        return std::nullopt;
    }
    std::optional<std::string> root = DriveRoot(full[0]);
    if (!root) {
        return std::nullopt;
    }
    return SplitPath{std::move(*root), std::move(full)};
}

std::vector<std::string> Components(const SplitPath& split) {
    std::vector<std::string> components;
    const std::wstring& full = split.full;
    // Starts at the backslash after the colon. For "C:\a\b" the empty piece at 2 is skipped, then
    // "a" and "b" are taken. A trailing separator leaves no component.
    std::size_t pos = 2;
    while (pos < full.size()) {
        std::size_t end = full.find(L'\\', pos);
        if (end == std::wstring::npos) {
            end = full.size();
        }
        if (end > pos) {
            components.push_back(WideToUtf8(std::wstring_view(full).substr(pos, end - pos)));
        }
        pos = end + 1;
    }
    return components;
}

// A trailing separator stays, which keeps Windows' rule that "file.txt\\" names no file.
std::string ExactHostPath(const SplitPath& split) {
    // Dropping the two characters "C:" leaves text that begins with a separator, so it joins a
    // root without a trailing slash: "/mnt/c" and "C:\dir\f" give "/mnt/c/dir/f".
    std::string rest = WideToUtf8(std::wstring_view(split.full).substr(2));
    for (char& c : rest) {
        if (c == '\\') {
            c = '/';
        }
    }
    // The root "/" is left out, as it would double the leading slash.
    return split.root == "/" ? rest : split.root + rest;
}

// Finds a name in a folder without regard to case.
std::optional<std::string> FindNoCase(const std::string& folder, const std::string& name) {
    std::wstring wanted = FoldCase(Utf8ToWide(name));
    std::optional<std::string> found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (FoldCase(Utf8ToWide(entry->d_name)) == wanted) {
                // When several names differ only in case, the first that readdir returns wins;
                // that order is up to the file system.
                found = entry->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

// Each component keeps its exact spelling if that exists, else takes a name that differs only in
// case. With root "/mnt/c" holding only "dir", "C:\Dir\New\x.txt" becomes "/mnt/c/dir/New/x.txt":
// a path to be created still lands in the existing folder.
std::string CaseResolvedHostPath(const SplitPath& split) {
    std::string path = split.root;
    bool lost = false;
    for (const std::string& component : Components(split)) {
        std::string exact = JoinHost(path, component);
        struct stat st {};
        // lstat lets a dangling link count as present. Once a component is missing, nothing below
        // it can exist, so the rest is appended without asking the disk.
        if (lost || lstat(exact.c_str(), &st) == 0) {
            path = exact;
            continue;
        }
        if (std::optional<std::string> other = FindNoCase(path, component)) {
            path = JoinHost(path, *other);
        } else {
            path = exact;
            lost = true;
        }
    }
    // Components dropped the trailing separator, so it is put back. In "C:\" (size 3) the
    // backslash belongs to the root and adds nothing.
    if (split.full.size() > 3 && split.full.back() == L'\\') {
        path.push_back('/');
    }
    return path;
}

// Begins with a letter, a colon and a backslash, as ToWindowsPath builds it; FullPathName relies
// on this when it cuts at 2 and 3.
std::wstring CurrentDirectory() {
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    return ToWindowsPath(cwd ? std::string(cwd.get()) : std::string("/"));
}

} // namespace

// An empty base acts as the root: both "" and "/" with "etc" give "/etc".
std::string JoinHost(const std::string& base, std::string_view name) {
    std::string out = base;
    if (out.empty() || out.back() != '/') {
        out.push_back('/');
    }
    out.append(name);
    return out;
}

std::string HostHomeFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    if (std::optional<HostUser> user = EffectiveHostUser(); user && !user->home.empty()) {
        return user->home;
    }
    return "/";
}

std::string WinePrefix() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
        return prefix;
    }
    return HostHomeFolder() + "/.wine";
}

std::optional<std::string> DriveRoot(wchar_t letter) {
    int index = DriveIndex(letter);
    if (index < 0) {
        return std::nullopt;
    }
    auto index_ = static_cast<std::size_t>(index);
    // The string is copied because the snapshot Drives returns may be released at the end of this
    // statement.
    std::string root = Drives()->roots[index_];
    // Only an empty slot leads to a look at the drive links; a filled one is used as it stands.
    if (root.empty() && RefreshDrives()) {
        root = Drives()->roots[index_];
    }
    return root.empty() ? std::nullopt : std::optional<std::string>(std::move(root));
}

bool IsNormalAbsolute(std::wstring_view path) {
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\' || DriveIndex(path[0]) < 0) {
        return false;
    }
    std::size_t start = 3;
    // Runs one step past the end so that the last component is checked too.
    for (std::size_t i = 3; i <= path.size(); ++i) {
        if (i < path.size() && path[i] == L'/') {
            return false;
        }
        if (i == path.size() || path[i] == L'\\') {
            std::wstring_view part = path.substr(start, i - start);
            // An empty part is allowed only at the very end: "C:\" and "C:\a\" pass, "C:\a\\b"
            // does not.
            if ((part.empty() && i < path.size()) || part == L"." || part == L"..") {
                return false;
            }
            start = i + 1;
        }
    }
    return true;
}

std::wstring FullPathName(std::wstring_view input) {
    if (input.empty()) {
        return {};
    }
    // The common case needs neither the current directory nor a rebuild.
    if (IsNormalAbsolute(input)) {
        std::wstring out(input);
        out[0] = FoldCase(out[0]);
        return out;
    }
    std::wstring path(input);
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    std::wstring root;
    std::wstring rest;
    auto hasDrive = [](const std::wstring& p) {
        return p.size() >= 2 && p[1] == L':' && DriveIndex(p[0]) >= 0;
    };
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        // \\server\share stays the root of a UNC path.
        std::size_t server = path.find(L'\\', 2);
        std::size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
        // For "\\srv\share\a" the root becomes "\\srv\share\" and the rest "\a". With no text
        // after the share, the whole input is the root and gets no trailing backslash.
        root = path.substr(0, share);
        rest = share == std::wstring::npos ? std::wstring() : path.substr(share);
        if (share != std::wstring::npos) {
            root.push_back(L'\\');
        }
    } else if (hasDrive(path) && path.size() >= 3 && path[2] == L'\\') {
        root = path.substr(0, 3);
        rest = path.substr(3);
    } else if (hasDrive(path)) {
        // Drive-relative: against the current directory when it is on that drive.
        std::wstring cwd = CurrentDirectory();
        root = path.substr(0, 2) + L"\\";
        rest = path.substr(2);
        // With "C:\work" current, "C:sub" becomes "C:\work\sub"; with another drive current, it
        // becomes "C:\sub".
        if (EqualsNoCaseAscii(cwd.substr(0, 2), path.substr(0, 2))) {
            rest = cwd.substr(3) + L"\\" + rest;
        }
    } else if (path[0] == L'\\') {
        root = CurrentDirectory().substr(0, 3);
        rest = path;
    } else {
        std::wstring cwd = CurrentDirectory();
        root = cwd.substr(0, 3);
        rest = cwd.substr(3) + L"\\" + path;
    }
    if (root.size() == 3 && root[1] == L':') {
        root[0] = static_cast<wchar_t>(FoldCase(root[0]));
    }

    // These views point into `rest`, which must stay unchanged until they are joined.
    std::vector<std::wstring_view> parts;
    std::wstring_view view(rest);
    std::size_t pos = 0;
    while (pos <= view.size()) {
        std::size_t end = view.find(L'\\', pos);
        if (end == std::wstring_view::npos) {
            end = view.size();
        }
        std::wstring_view part = view.substr(pos, end - pos);
        if (part == L"..") {
            // At the root ".." is dropped, so no path climbs above its drive or share: "a\..\..\b"
            // leaves "b".
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::wstring out = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out.push_back(L'\\');
        }
        out.append(parts[i]);
    }
    // With no parts left, the root stands alone and gets no second separator.
    if (!parts.empty() && path.back() == L'\\') {
        out.push_back(L'\\');
    }
    return out;
}

std::optional<std::string> ToHostPath(std::wstring_view windowsPath) {
    std::optional<SplitPath> split = Split(windowsPath);
    if (!split) {
        return std::nullopt;
    }
    std::string exact = ExactHostPath(*split);
    struct stat st {};
    if (lstat(exact.c_str(), &st) == 0) {
        return exact;
    }
    // The miss may come from an outdated drive root, so the path is split again from the start.
    // The repetition ends once the dosdevices folder is found unchanged.
    if (RefreshDrives()) {
        return ToHostPath(windowsPath);
    }
    return CaseResolvedHostPath(*split);
}

std::wstring ToWindowsPath(const std::string& hostPath) {
    std::string path = hostPath;
    if (path.empty() || path[0] != '/') {
        std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
        path = JoinHost(cwd ? std::string(cwd.get()) : std::string("/"), path);
    }
    // Resolve links in the longest part of the path that exists.
    std::string tail;
    std::string resolved = RealPath(path);
    // Moves one component at a time to `tail` until the rest resolves. If "/mnt/c" exists but
    // "new" does not, "/mnt/c/new/f" leaves "/mnt/c" to resolve and "/new/f" as tail.
    while (resolved.empty() && path.size() > 1) {
        std::size_t slash = path.find_last_of('/');
        tail = path.substr(slash) + tail;
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
        resolved = RealPath(path);
    }
    if (resolved.empty()) {
        resolved.assign(1, '/');
    }
    // The tail begins with a slash, so after "/" it stands alone.
    if (resolved != "/" || tail.empty()) {
        resolved += tail;
    } else {
        resolved = tail;
    }

    // Checked up front because an outdated table would not show as a miss here: the drive for "/"
    // would still match.
    RefreshDrives();
    const std::shared_ptr<const DriveTable> snapshot = Drives();
    const DriveTable& drives = *snapshot;
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < drives.roots.size(); ++i) {
        const std::string& root = drives.roots[i];
        if (root.empty()) {
            continue;
        }
        // The character after the root must be a slash, or "/mnt/c" would also claim "/mnt/cd/x".
        bool under = root == "/" || resolved == root ||
                     (resolved.size() > root.size() &&
                      resolved.compare(0, root.size(), root) == 0 && resolved[root.size()] == '/');
        std::size_t length = root == "/" ? 0 : root.size();
        // The longest root wins, and the first letter among equals. With C: at "/mnt/c" and Z: at
        // "/", "/mnt/c/a" matches both; length 6 beats 0, giving "C:\a".
        if (under && (best < 0 || length > bestLength)) {
            best = static_cast<int>(i);
            bestLength = length;
        }
    }
    std::wstring out;
    out.push_back(static_cast<wchar_t>(L'A' + (best < 0 ? 25 : best)));
    out += L":\\";
    std::wstring rest = Utf8ToWide(std::string_view(resolved).substr(bestLength));
    std::size_t start = rest.find_first_not_of(L'/');
    if (start != std::wstring::npos) {
        rest = rest.substr(start);
        while (!rest.empty() && rest.back() == L'/') {
            rest.pop_back();
        }
        for (wchar_t& c : rest) {
            if (c == L'/') {
                c = L'\\';
            }
        }
        out += rest;
    }
    return out;
}

std::optional<std::string> ToExactHostPath(std::wstring_view windowsPath) {
    std::optional<SplitPath> split = Split(windowsPath);
    return split ? std::optional<std::string>(ExactHostPath(*split)) : std::nullopt;
}

bool StatWindowsPath(std::wstring_view windowsPath, struct stat& st) {
    // A failure here is not final, since the walk takes the name only in its exact case.
    if (StatInWalk(windowsPath, st)) {
        return true;
    }
    std::optional<SplitPath> split = Split(windowsPath);
    if (!split) {
        return false;
    }
    std::string exact = ExactHostPath(*split);
    if (stat(exact.c_str(), &st) == 0) {
        return true;
    }
    // errno still belongs to the stat above, so no call may come between. Only a missing name or
    // folder leads on to the other lookups.
    if (errno != ENOENT && errno != ENOTDIR) {
        return false;
    }
    if (RefreshDrives()) {
        return StatWindowsPath(windowsPath, st);
    }
    std::string resolved = CaseResolvedHostPath(*split);
    // An unchanged path has already failed, so it is not asked a second time.
    return resolved != exact && stat(resolved.c_str(), &st) == 0;
}

} // namespace win
