#include "platform/win/FileFind.h"

#include "platform/win/FileApi.h"
#include "platform/win/Paths.h"
#include "platform/win/Text.h"
#include "platform/win/linux/HostFiles.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace win {

namespace {

// The folders that a walk through `folder` has passed: every folder on its path as written and
// on its resolved path. A link to one of them would lead the walk back into itself.
class Ancestors {
public:
    explicit Ancestors(const std::string& folder) : m_folder(folder) {}

    bool Contains(const struct stat& target) {
        if (!m_loaded) {
            Load();
        }
        return m_ids.contains({target.st_dev, target.st_ino});
    }

private:
    void AddPrefixes(const std::string& path) {
        for (std::size_t end = 0; end != std::string::npos;) {
            end = path.find('/', end + 1);
            std::string prefix = path.substr(0, end == std::string::npos ? path.size() : end);
            struct stat st {};
            if (stat(prefix.empty() ? "/" : prefix.c_str(), &st) == 0) {
                m_ids.insert({st.st_dev, st.st_ino});
            }
        }
        struct stat root {};
        if (stat("/", &root) == 0) {
            m_ids.insert({root.st_dev, root.st_ino});
        }
    }

    void Load() {
        m_loaded = true;
        AddPrefixes(m_folder);
        if (char* resolved = realpath(m_folder.c_str(), nullptr)) {
            AddPrefixes(resolved);
            free(resolved);
        }
    }

    std::string m_folder;
    bool m_loaded = false;
    std::set<std::pair<dev_t, ino_t>> m_ids;
};

// A listing of this half: it keeps the host folder, which tells a walk the folder's file system
// when the mount table cannot be read.
struct HostListing : FolderListing {
    std::string hostPath;
};

// A folder that a walk keeps open.
struct WalkFolder {
    std::wstring root; // the Windows text, with one trailing backslash
    std::string hostPath;
    int fd = -1;
    std::shared_ptr<const FolderListing> listing; // while it is the folder listed last
};

int OpenFolder(const std::string& hostPath) {
    return open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Reads a folder: every entry, or only those that match `namePattern` when it is given.
std::shared_ptr<HostListing> ReadFolder(int fd, const std::string& hostPath, bool driveRoot,
                                        const std::wstring* namePattern) {
    auto listing = std::make_shared<HostListing>();
    listing->hostPath = hostPath;
    // Which folder this is, for a walk that must enter each folder once.
    if (struct stat folderStat{}; fstat(fd, &folderStat) == 0) {
        listing->opened = true;
        listing->device = static_cast<std::uint64_t>(folderStat.st_dev);
        listing->inode = static_cast<std::uint64_t>(folderStat.st_ino);
    }
    Ancestors ancestors(hostPath);
    std::wstring& names = listing->names;
    alignas(dirent64) char buffer[32768];
    while (!WalkStopRequested()) {
        ssize_t length = getdents64(fd, buffer, sizeof buffer);
        if (length <= 0) {
            break;
        }
        for (ssize_t at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            std::string_view hostName = entry->d_name;
            bool dots = hostName == "." || hostName == "..";
            if ((dots && driveRoot) || hostName.find('\\') != std::string_view::npos) {
                continue; // no Windows path can name it
            }
            std::size_t offset = names.size();
            AppendUtf8ToWide(hostName, names);
            std::wstring_view name = std::wstring_view(names).substr(offset);
            if (namePattern != nullptr && !MatchesWildcard(*namePattern, name)) {
                names.resize(offset);
                continue;
            }
            DWORD attributes = 0;
            if (dots || entry->d_type == DT_DIR) {
                attributes = FILE_ATTRIBUTE_DIRECTORY;
            } else if (entry->d_type == DT_REG) {
                attributes = FILE_ATTRIBUTE_ARCHIVE;
            } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat st {};
                if (WalkStopRequested() || fstatat(fd, entry->d_name, &st, 0) != 0) {
                    names.resize(offset);
                    continue;
                }
                if (S_ISREG(st.st_mode)) {
                    attributes = FILE_ATTRIBUTE_ARCHIVE;
                } else if (S_ISDIR(st.st_mode) &&
                           !(entry->d_type == DT_LNK && ancestors.Contains(st))) {
                    attributes = FILE_ATTRIBUTE_DIRECTORY;
                }
            }
            if (attributes == 0) {
                names.resize(offset); // FIFO, socket, device, or a link back up
                continue;
            }
            listing->entries.push_back({static_cast<std::uint32_t>(offset),
                                        static_cast<std::uint32_t>(names.size() - offset),
                                        attributes});
        }
    }
    SortListing(*listing);
    return listing;
}

} // namespace

struct FolderHandleScope::State {
    ~State() {
        for (WalkFolder& folder : chain) {
            close(folder.fd);
        }
    }
    // The open folders of the walk, outermost first; the last is the one listed last.
    std::vector<WalkFolder> chain;
    std::stop_token stop;
};

namespace {

thread_local FolderHandleScope::State* t_walk = nullptr;

// Opens the folder that `root` names. In a walk, a folder below one that the walk holds open
// is opened from there, and the folders that do not contain it are let go.
int OpenListedFolder(const std::wstring& root, std::string& hostPath) {
    if (FolderHandleScope::State* walk = t_walk) {
        std::vector<WalkFolder>& chain = walk->chain;
        while (!chain.empty() &&
               !(root.size() > chain.back().root.size() && root.starts_with(chain.back().root))) {
            close(chain.back().fd);
            chain.pop_back();
        }
        if (!chain.empty()) {
            const WalkFolder& parent = chain.back();
            std::string rest = WideToUtf8(std::wstring_view(root).substr(
                parent.root.size(), root.size() - parent.root.size() - 1));
            std::replace(rest.begin(), rest.end(), '\\', '/');
            int fd = openat(parent.fd, rest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                hostPath = JoinHost(parent.hostPath, rest);
                return fd;
            }
        }
    }
    // The exact spelling first; the lookup without regard to case only when it fails.
    std::optional<std::string> folder = ToExactHostPath(root);
    int fd = folder ? OpenFolder(*folder) : -1;
    if (fd < 0) {
        folder = ToHostPath(root);
        fd = folder ? OpenFolder(*folder) : -1;
    }
    if (fd >= 0) {
        hostPath = std::move(*folder);
    }
    return fd;
}

} // namespace

FolderHandleScope::FolderHandleScope(std::stop_token stop) {
    if (t_walk == nullptr) {
        m_state = std::make_unique<State>();
        m_state->stop = std::move(stop);
        t_walk = m_state.get();
    }
}

bool WalkStopRequested() {
    return t_walk != nullptr && t_walk->stop.stop_requested();
}

FolderHandleScope::~FolderHandleScope() {
    if (m_state) {
        t_walk = nullptr;
    }
}

namespace {

// The folder of the walk that holds the file `windowsPath` names: the folder listed or asked
// about last, or else that folder opened now (from a folder of the walk that contains it).
// Nothing outside a walk or for a path that is not plain; `name` is the file's name.
const WalkFolder* FolderOfFile(std::wstring_view windowsPath, std::wstring_view& name) {
    FolderHandleScope::State* walk = t_walk;
    std::size_t slash = windowsPath.rfind(L'\\');
    if (walk == nullptr || slash == std::wstring_view::npos) {
        return nullptr;
    }
    name = windowsPath.substr(slash + 1);
    if (name.empty() || name == L"." || name == L".." || name.find(L'/') != name.npos) {
        return nullptr;
    }
    std::wstring_view folder = windowsPath.substr(0, slash + 1);
    std::vector<WalkFolder>& chain = walk->chain;
    if (!chain.empty() && chain.back().root == folder) {
        return &chain.back();
    }
    if (!IsNormalAbsolute(windowsPath)) {
        return nullptr;
    }
    std::wstring root(folder);
    root[0] = FoldCase(root[0]); // as FullPathName writes the drive
    if (!chain.empty() && chain.back().root == root) {
        return &chain.back();
    }
    std::string hostPath;
    int fd = OpenListedFolder(root, hostPath);
    if (fd < 0) {
        return nullptr;
    }
    if (!chain.empty()) {
        chain.back().listing.reset();
    }
    chain.push_back({std::move(root), std::move(hostPath), fd, nullptr});
    return &chain.back();
}

} // namespace

bool StatInWalk(std::wstring_view windowsPath, struct stat& st) {
    std::wstring_view name;
    const WalkFolder* folder = FolderOfFile(windowsPath, name);
    return folder != nullptr && fstatat(folder->fd, WideToUtf8(name).c_str(), &st, 0) == 0;
}

int OpenInWalk(std::wstring_view windowsPath, int flags, std::string& hostPath) {
    std::wstring_view name;
    const WalkFolder* folder = FolderOfFile(windowsPath, name);
    if (folder == nullptr) {
        return -1;
    }
    std::string hostName = WideToUtf8(name);
    int fd = openat(folder->fd, hostName.c_str(), flags);
    if (fd >= 0) {
        hostPath = JoinHost(folder->hostPath, hostName);
    }
    return fd;
}

BOOL CFileFind::FindFile(const std::wstring& pattern) {
    std::wstring namePattern;
    if (!Begin(pattern, namePattern)) {
        return false;
    }
    m_bAll = MatchesEverything(namePattern);
    FolderHandleScope::State* walk = t_walk;
    if (walk != nullptr && !walk->chain.empty() && walk->chain.back().root == m_strRoot &&
        walk->chain.back().listing) {
        m_pListing = walk->chain.back().listing; // listed again by the same walk: read once
    } else {
        std::string hostPath;
        int fd = OpenListedFolder(m_strRoot, hostPath);
        if (fd < 0) {
            return false;
        }
        bool driveRoot = m_strRoot.size() == 3 && m_strRoot[1] == L':';
        // Outside a walk only what matches is kept; a walk keeps every entry for its next
        // listing of the folder.
        bool keepAll = walk != nullptr || m_bAll;
        m_pListing = ReadFolder(fd, hostPath, driveRoot, keepAll ? nullptr : &namePattern);
        if (walk != nullptr) {
            if (!walk->chain.empty()) {
                walk->chain.back().listing.reset();
            }
            walk->chain.push_back({m_strRoot, std::move(hostPath), fd, m_pListing});
        } else {
            close(fd);
            m_bAll = true; // only the matching entries were kept
        }
    }
    if (!m_bAll) {
        for (std::size_t i = 0; i < m_pListing->entries.size(); ++i) {
            if (MatchesWildcard(namePattern, m_pListing->Name(m_pListing->entries[i]))) {
                m_lstMatches.push_back(static_cast<std::uint32_t>(i));
            }
        }
    }
    return (m_bAll ? m_pListing->entries.size() : m_lstMatches.size()) != 0;
}

namespace {

// File systems that the kernel makes up from its own state, by the type names of the mount table.
bool IsKernelFileSystemType(const std::string& type) {
    // No destructor: a counting worker may still ask while the program ends.
    static constexpr std::array<std::string_view, 20> kTypes = {
        "proc",      "sysfs",       "devtmpfs", "devpts",     "cgroup",   "cgroup2",   "debugfs",
        "tracefs",   "securityfs",  "pstore",   "bpf",        "configfs", "fusectl",   "mqueue",
        "hugetlbfs", "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",     "selinuxfs",
    };
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

// The same for a mount table that cannot be read: the kinds that grow without end.
bool HasKernelMagic(const std::string& hostPath) {
    constexpr long kProc = 0x9fa0;
    constexpr long kSysfs = 0x62656572;
    constexpr long kCgroup = 0x27e0eb;
    constexpr long kCgroup2 = 0x63677270;
    struct statfs fs {};
    if (statfs(hostPath.c_str(), &fs) != 0) {
        return false;
    }
    long type = static_cast<long>(fs.f_type);
    return type == kProc || type == kSysfs || type == kCgroup || type == kCgroup2;
}

} // namespace

struct CWalkedFolders::HostState {
    // True for a folder on a file system of the kernel: its device is one of the mount table's
    // kernel file systems, read once per walk; without a mount table, its type says so.
    bool IsKernelFileSystem(std::uint64_t device, const std::string& hostPath);

    std::set<std::uint64_t> kernelDevices;
    bool mountsRead = false;
    bool mountsKnown = false; // the mount table could be read
};

bool CWalkedFolders::HostState::IsKernelFileSystem(std::uint64_t device,
                                                   const std::string& hostPath) {
    if (!mountsRead) {
        mountsRead = true;
        // "36 35 98:0 /root /mount options ... - type source options"
        std::ifstream mounts("/proc/self/mountinfo");
        std::string line;
        while (std::getline(mounts, line)) {
            std::istringstream fields(line);
            std::string id, parent, numbers;
            fields >> id >> parent >> numbers;
            std::size_t dash = line.find(" - ");
            unsigned major = 0;
            unsigned minor = 0;
            if (dash == std::string::npos ||
                std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2) {
                continue;
            }
            mountsKnown = true;
            std::istringstream rest(line.substr(dash + 3));
            std::string type;
            rest >> type;
            if (IsKernelFileSystemType(type)) {
                kernelDevices.insert(static_cast<std::uint64_t>(makedev(major, minor)));
            }
        }
    }
    return kernelDevices.contains(device) || (!mountsKnown && HasKernelMagic(hostPath));
}

CWalkedFolders::CWalkedFolders() : m_pHost(std::make_unique<HostState>()) {}

CWalkedFolders::~CWalkedFolders() = default;

BOOL CWalkedFolders::Enter(const CFileFind& find) {
    // Every listing of this half is a HostListing (ReadFolder).
    const auto* listing = static_cast<const HostListing*>(find.m_pListing.get());
    if (listing == nullptr || !listing->opened) {
        return true;
    }
    if (!m_setEntered.insert({listing->device, listing->inode}).second) {
        return false;
    }
    return !m_pHost->IsKernelFileSystem(listing->device, listing->hostPath);
}

std::uint64_t CFileFind::GetLength() const {
    if (m_nCurrent == 0) {
        return 0;
    }
    // A listing of this host holds no sizes. In a walk the folder listed last is open: the
    // file is asked of it by its name, with no path to resolve.
    FolderHandleScope::State* walk = t_walk;
    if (walk != nullptr && !walk->chain.empty() && walk->chain.back().root == m_strRoot) {
        struct stat st {};
        if (fstatat(walk->chain.back().fd, WideToUtf8(FileName()).c_str(), &st, 0) != 0 ||
            !S_ISREG(st.st_mode)) {
            return 0;
        }
        return static_cast<std::uint64_t>(st.st_size);
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(GetFilePath().c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    return JoinHalves(data.nFileSizeHigh, data.nFileSizeLow);
}

} // namespace win
