// The scene on Linux: a Wine prefix whose drives are links in dosdevices and whose registry is
// the hive files, as the layer's Linux half reads them.

#include "TestPrefix.h"

#include <cstdlib>
#include <stdexcept>

namespace test {

ScopedEnv::~ScopedEnv() {
    // Runs after the destructor body of the scene that owns this object, so the folder is already
    // gone when the variables return. An empty optional means the name was unset before, which
    // differs from an empty string.
    for (const auto& [name, value] : m_saved) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

void ScopedEnv::Set(const std::string& name, const std::optional<std::string>& value) {
    // Saves on the first Set of a name alone: LANG unset by the scene and then set to de_DE by a
    // test still returns to the run's own value.
    if (!m_saved.contains(name)) {
        const char* old = std::getenv(name.c_str());
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

TestPrefix::TestPrefix() {
    // Reads the temporary folder before TMPDIR is redirected below. mkdtemp overwrites the six X
    // in place, hence the writable string.
    std::string pattern = (fs::temp_directory_path() / "tarvok-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_root = pattern;
    m_prefix = MakeDir(m_root / "prefix");
    MakeDir(m_prefix / "dosdevices");
    m_home = MakeDir(m_root / "home");
    MakeDir(m_root / "tmp");
    m_env.Set("WINEPREFIX", m_prefix.string());
    m_env.Set("HOME", m_home.string());
    m_env.Set("XDG_CONFIG_HOME", std::nullopt);
    m_env.Set("TMPDIR", (m_root / "tmp").string());
    m_env.Set("TMP", std::nullopt);
    m_env.Set("APPDATA", std::nullopt);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        m_env.Set(name, std::nullopt);
    }
}

TestPrefix::~TestPrefix() {
    std::error_code ignored;
    // Gives access back to the root folder itself, not to folders below it: a test that locks one
    // must unlock it. Errors go into the code because a destructor must not throw.
    fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_root, ignored);
}

fs::path TestPrefix::AddDrive(char letter, fs::path folder) {
    if (folder.empty()) {
        folder = m_root / (std::string("drive_") + letter);
    }
    MakeDir(folder);
    m_drives[letter] = folder;
    // Throws when the letter already has a link.
    fs::create_directory_symlink(folder, m_prefix / "dosdevices" / (std::string(1, letter) + ":"));
    return folder;
}

void TestPrefix::SetUserHive(const std::vector<HiveKey>& keys) {
    SetUserHiveText(HiveText(keys));
}
void TestPrefix::SetMachineHive(const std::vector<HiveKey>& keys) {
    SetMachineHiveText(HiveText(keys));
}
void TestPrefix::SetUserHiveText(const std::string& text) {
    WriteFile(m_prefix / "user.reg", text);
}
void TestPrefix::SetMachineHiveText(const std::string& text) {
    WriteFile(m_prefix / "system.reg", text);
}

} // namespace test
