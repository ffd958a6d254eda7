#include "platform/win/FileFind.h"

#include "platform/win/Paths.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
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

bool MatchesEverything(std::wstring_view pattern) {
    return pattern == L"*.*" || pattern == L"*";
}

} // namespace

bool MatchesWildcard(std::wstring_view pattern, std::wstring_view name) {
    if (MatchesEverything(pattern)) {
        return true;
    }
    // Greedy match with one back-track point for the last '*'.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::wstring_view::npos;
    std::size_t mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n] ||
                                          FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

BOOL CFileFind::FindFile(const std::wstring& pattern) {
    Close();
    if (Utf16Length(pattern) >= MAX_PATH) {
        return false;
    }
    std::wstring full = GetFullPathName(pattern);
    std::size_t slash = full.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == full.size()) {
        return false;
    }
    std::wstring namePattern = full.substr(slash + 1);
    m_strRoot = full.substr(0, slash + 1);
    // The exact spelling first; the lookup without regard to case only when it fails.
    std::optional<std::string> folder = ToExactHostPath(m_strRoot);
    DIR* dir = folder ? opendir(folder->c_str()) : nullptr;
    if (dir == nullptr) {
        folder = ToHostPath(m_strRoot);
        dir = folder ? opendir(folder->c_str()) : nullptr;
    }
    if (dir == nullptr) {
        return false;
    }
    // Which folder this is, for a walk that must enter each folder once.
    if (struct stat folderStat{}; fstat(dirfd(dir), &folderStat) == 0) {
        m_bOpened = true;
        m_folderDevice = static_cast<std::uint64_t>(folderStat.st_dev);
        m_folderInode = static_cast<std::uint64_t>(folderStat.st_ino);
        m_folderHostPath = *folder;
    }
    bool driveRoot = m_strRoot.size() == 3 && m_strRoot[1] == L':';
    bool everything = MatchesEverything(namePattern);
    Ancestors ancestors(*folder);
    std::string entryPath = *folder;
    if (entryPath.back() != '/') {
        entryPath.push_back('/');
    }
    const std::size_t folderLength = entryPath.size();
    std::vector<std::pair<std::wstring, Entry>> sorted; // upper-cased name first
    while (const dirent* entry = readdir(dir)) {
        std::string_view hostName = entry->d_name;
        bool dots = hostName == "." || hostName == "..";
        if (dots && driveRoot) {
            continue;
        }
        if (hostName.find('\\') != std::string_view::npos) {
            continue; // no Windows path can name it
        }
        std::wstring name = Utf8ToWide(hostName);
        if (!everything && !MatchesWildcard(namePattern, name)) {
            continue;
        }
        DWORD attributes = 0;
        if (dots || entry->d_type == DT_DIR) {
            attributes = FILE_ATTRIBUTE_DIRECTORY;
        } else if (entry->d_type == DT_REG) {
            attributes = FILE_ATTRIBUTE_ARCHIVE;
        } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            entryPath.resize(folderLength);
            entryPath.append(hostName);
            struct stat st {};
            if (stat(entryPath.c_str(), &st) != 0) {
                continue;
            }
            if (S_ISREG(st.st_mode)) {
                attributes = FILE_ATTRIBUTE_ARCHIVE;
            } else if (S_ISDIR(st.st_mode)) {
                if (entry->d_type == DT_LNK && ancestors.Contains(st)) {
                    continue;
                }
                attributes = FILE_ATTRIBUTE_DIRECTORY;
            } else {
                continue;
            }
        } else {
            continue; // FIFO, socket or device
        }
        if (dots) {
            m_entries.push_back({std::move(name), attributes});
        } else {
            std::wstring key = FoldCase(name);
            sorted.emplace_back(std::move(key), Entry{std::move(name), attributes});
        }
    }
    closedir(dir);
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.name.size() < b.name.size(); });
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        int order = CompareUtf16(a.first, b.first);
        return order != 0 ? order < 0 : CompareUtf16(a.second.name, b.second.name) < 0;
    });
    for (auto& item : sorted) {
        m_entries.push_back(std::move(item.second));
    }
    return !m_entries.empty();
}

BOOL CFileFind::FindNextFile() {
    if (m_nCurrent < m_entries.size()) {
        ++m_nCurrent;
    }
    return m_nCurrent < m_entries.size();
}

BOOL CFileFind::IsDots() const {
    std::wstring name = GetFileName();
    return name == L"." || name == L"..";
}

BOOL CFileFind::MatchesMask(DWORD mask) const {
    return m_nCurrent > 0 && (m_entries[m_nCurrent - 1].attributes & mask) != 0;
}

std::wstring CFileFind::GetFileName() const {
    return m_nCurrent > 0 ? m_entries[m_nCurrent - 1].name : std::wstring();
}

std::wstring CFileFind::GetFilePath() const {
    return m_nCurrent > 0 ? m_strRoot + m_entries[m_nCurrent - 1].name : std::wstring();
}

void CFileFind::Close() {
    m_bOpened = false;
    m_folderHostPath.clear();
    m_strRoot.clear();
    m_entries.clear();
    m_nCurrent = 0;
}

namespace {

// File systems that the kernel makes up from its own state, by the type names of the mount table.
bool IsKernelFileSystemType(const std::string& type) {
    static const std::set<std::string> types = {
        "proc",      "sysfs",       "devtmpfs", "devpts",     "cgroup",   "cgroup2",   "debugfs",
        "tracefs",   "securityfs",  "pstore",   "bpf",        "configfs", "fusectl",   "mqueue",
        "hugetlbfs", "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",     "selinuxfs",
    };
    return types.contains(type);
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

bool CWalkedFolders::IsKernelFileSystem(std::uint64_t device, const std::string& hostPath) {
    if (!m_bMountsRead) {
        m_bMountsRead = true;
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
            m_bMountsKnown = true;
            std::istringstream rest(line.substr(dash + 3));
            std::string type;
            rest >> type;
            if (IsKernelFileSystemType(type)) {
                m_kernelDevices.insert(static_cast<std::uint64_t>(makedev(major, minor)));
            }
        }
    }
    return m_kernelDevices.contains(device) || (!m_bMountsKnown && HasKernelMagic(hostPath));
}

BOOL CWalkedFolders::Enter(const CFileFind& find) {
    if (!find.m_bOpened) {
        return true;
    }
    if (!m_entered.insert({find.m_folderDevice, find.m_folderInode}).second) {
        return false;
    }
    return !IsKernelFileSystem(find.m_folderDevice, find.m_folderHostPath);
}

} // namespace win
