#pragma once

// Test scenes: a temporary folder with drives, registry values and trees of files, and an
// environment that points at it for the life of the object. On Linux the scene is a Wine prefix
// with drive links and hive files (TestPrefixLinux.cpp); on Windows it is written through the
// real API (tests/windows/TestPrefixWindows.cpp).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test {

namespace fs = std::filesystem;

// Sets environment variables for a scope and restores them afterwards.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const std::string& name, const std::optional<std::string>& value);

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

// One registry value: its type and data, and the text Wine writes for it in a hive.
struct HiveValue {
    enum class Type { Sz, ExpandSz, Dword };

    std::wstring name; // empty: the default value "@"
    std::string data;  // the text after '=' as it stands in the file
    Type type = Type::Sz;
    std::wstring text; // Sz and ExpandSz
    unsigned number = 0;

    static HiveValue Sz(std::wstring name, std::wstring text);
    static HiveValue ExpandSz(std::wstring name, std::wstring text);
    static HiveValue Dword(std::wstring name, unsigned value);
};

struct HiveKey {
    std::wstring path;
    std::vector<HiveValue> values;
};

// Wine's escaping of a key name or string value.
std::string EscapeHiveText(const std::wstring& text);
std::string HiveText(const std::vector<HiveKey>& keys);

// Sources of the default job (without a KVR row) by index.
inline constexpr int kConfigRow = 0;
inline constexpr int kDatabaseRow = 1;
inline constexpr int kQuibraRow = 2;
inline constexpr int kLogRow = 3;
inline constexpr int kIniTarvokRow = 20;
inline constexpr int kFirstCustomRow = 22;

class TestPrefix {
public:
    // A scene without drives; the temporary folder (TMPDIR, or TMP and TEMP) and on Linux HOME
    // and the user folders point into it, and APPDATA and the language variables are unset.
    TestPrefix();
    ~TestPrefix();
    TestPrefix(const TestPrefix&) = delete;
    TestPrefix& operator=(const TestPrefix&) = delete;

    const fs::path& Root() const { return m_root; }
    const fs::path& Prefix() const { return m_prefix; }
    const fs::path& Home() const { return m_home; }
    ScopedEnv& Env() { return m_env; }

    // Maps a drive letter to a folder (made when missing); by default <root>/drive_<x>. Returns
    // the folder that the drive's root names. On Windows the drives are those that the test run
    // lends to scenes (TARVOK_SCENE_DRIVES), emptied, and C:, the system's drive, as it is.
    fs::path AddDrive(char letter, fs::path folder = {});
    // The folder that a drive added to the scene names.
    const fs::path& Drive(char letter) const { return m_drives.at(letter); }

    // A suite installed the usual way: C: holds the installation folder "Program Files\Tarvok"
    // with `tarvokFiles`, D: the data folder "Daten" with `dataFiles` (MakeTree entries),
    // registered as DATEN of the current user; the user interface is English.
    void InstallSuite(const std::vector<std::string>& tarvokFiles,
                      const std::vector<std::string>& dataFiles);

    // The registry of the current user and of the machine, replacing what was set before.
    void SetUserHive(const std::vector<HiveKey>& keys);
    void SetMachineHive(const std::vector<HiveKey>& keys);
    // Hive files as they stand (Linux only).
    void SetUserHiveText(const std::string& text);
    void SetMachineHiveText(const std::string& text);

    // Creates a file (and its folders) below a host folder.
    static fs::path WriteFile(const fs::path& path, const std::string& content = {});
    static fs::path MakeDir(const fs::path& path);
    // Creates files below a folder; a name ending in '/' is a folder. Files hold their name.
    static void MakeTree(const fs::path& folder, const std::vector<std::string>& entries);

private:
    fs::path m_root;
    fs::path m_prefix;
    fs::path m_home;
    ScopedEnv m_env;
    std::map<char, fs::path> m_drives;
    // Windows: the registry keys the scene wrote (current user, machine), removed when replaced
    // and at the end, and whether the scene put files on the system's drive.
    std::vector<std::wstring> m_userKeys;
    std::vector<std::wstring> m_machineKeys;
    bool m_systemDriveUsed = false;
};

} // namespace test
