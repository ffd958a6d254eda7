#pragma once

// Test scenes: a Wine prefix in a temporary folder with drive links, registry hives and
// trees of files, and an environment that points at it for the life of the object.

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

// One value of a hive, written as Wine writes it.
struct HiveValue {
    std::wstring name; // empty: the default value "@"
    std::string data;  // the text after '=' as it stands in the file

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
    // A prefix without drives; HOME, TMPDIR and the user folders point into the scene, and
    // APPDATA and the language variables are unset.
    TestPrefix();
    ~TestPrefix();
    TestPrefix(const TestPrefix&) = delete;
    TestPrefix& operator=(const TestPrefix&) = delete;

    const fs::path& Root() const { return m_root; }
    const fs::path& Prefix() const { return m_prefix; }
    const fs::path& Home() const { return m_home; }
    ScopedEnv& Env() { return m_env; }

    // Maps a drive letter to a folder (made when missing); by default <root>/drive_<x>.
    fs::path AddDrive(char letter, fs::path folder = {});

    // A suite installed the usual way: C: holds the installation folder "Program Files\Tarvok"
    // with `tarvokFiles`, D: the data folder "Daten" with `dataFiles` (MakeTree entries),
    // registered as DATEN of the current user; the user interface is English.
    void InstallSuite(const std::vector<std::string>& tarvokFiles,
                      const std::vector<std::string>& dataFiles);

    void SetUserHive(const std::vector<HiveKey>& keys);
    void SetMachineHive(const std::vector<HiveKey>& keys);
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
};

} // namespace test
