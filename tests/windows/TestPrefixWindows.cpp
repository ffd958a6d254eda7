// The scene on Windows, written through the real API: registry keys of the current user and of
// the machine, environment variables of the process and its C library, and drives lent by the
// test run. Wine cannot map a drive at run time (DefineDosDeviceW changes nothing it opens), so
// scripts/test-windows maps the scene's drives before the tests start and names them in
// TARVOK_SCENE_DRIVES; a drive not named there is never emptied.

#include "TestPrefix.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <windows.h>

namespace test {

namespace {

void PutEnvironment(const std::string& name, const std::optional<std::string>& value) {
    // _wputenv_s changes the C library's copy (getenv) and the process's (GetEnvironmentVariable).
    _wputenv_s(win::Utf8ToWide(name).c_str(), value ? win::Utf8ToWide(*value).c_str() : L"");
}

bool IsSceneDrive(char letter) {
    const char* lent = std::getenv("TARVOK_SCENE_DRIVES");
    return lent != nullptr && std::string(lent).find(letter) != std::string::npos;
}

void EmptyFolder(const fs::path& folder) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
}

HKEY RootKey(bool machine) {
    return machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

void DeleteKeys(bool machine, std::vector<std::wstring>& keys) {
    for (const std::wstring& key : keys) {
        ::RegDeleteTreeW(RootKey(machine), key.c_str());
        ::RegDeleteKeyW(RootKey(machine), key.c_str());
    }
    keys.clear();
}

void WriteKeys(bool machine, const std::vector<HiveKey>& keys, std::vector<std::wstring>& written) {
    DeleteKeys(machine, written);
    for (const HiveKey& key : keys) {
        HKEY created = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(RootKey(machine), key.path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                    nullptr, &created, nullptr),
                  ERROR_SUCCESS)
            << win::WideToUtf8(key.path);
        written.push_back(key.path);
        for (const HiveValue& value : key.values) {
            LONG status = ERROR_SUCCESS;
            if (value.type == HiveValue::Type::Dword) {
                DWORD number = value.number;
                status = ::RegSetValueExW(created, value.name.c_str(), 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&number), sizeof number);
            } else {
                status = ::RegSetValueExW(
                    created, value.name.c_str(), 0,
                    value.type == HiveValue::Type::ExpandSz ? REG_EXPAND_SZ : REG_SZ,
                    reinterpret_cast<const BYTE*>(value.text.c_str()),
                    static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
            }
            EXPECT_EQ(status, ERROR_SUCCESS) << win::WideToUtf8(value.name);
        }
        ::RegCloseKey(created);
    }
}

} // namespace

ScopedEnv::~ScopedEnv() {
    for (const auto& [name, value] : m_saved) {
        PutEnvironment(name, value);
    }
}

void ScopedEnv::Set(const std::string& name, const std::optional<std::string>& value) {
    if (!m_saved.contains(name)) {
        const char* old = std::getenv(name.c_str());
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    PutEnvironment(name, value);
}

TestPrefix::TestPrefix() {
    std::random_device random;
    do {
        m_root = fs::temp_directory_path() / ("tarvok-test-" + std::to_string(random()));
    } while (!fs::create_directory(m_root));
    m_prefix = m_root; // no Wine prefix of the scene's own
    m_home = MakeDir(m_root / "home");
    MakeDir(m_root / "tmp");
    for (const char* name : {"TMP", "TEMP"}) {
        m_env.Set(name, (m_root / "tmp").string());
    }
    m_env.Set("APPDATA", std::nullopt);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        m_env.Set(name, std::nullopt);
    }
}

TestPrefix::~TestPrefix() {
    DeleteKeys(false, m_userKeys);
    DeleteKeys(true, m_machineKeys);
    std::error_code ignored;
    for (const auto& [letter, root] : m_drives) {
        if (letter != 'c') {
            EmptyFolder(root);
        }
    }
    if (m_systemDriveUsed) {
        fs::remove_all("C:\\Program Files\\Tarvok", ignored);
    }
    fs::remove_all(m_root, ignored);
}

fs::path TestPrefix::AddDrive(char letter, fs::path folder) {
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    EXPECT_TRUE(folder.empty()) << "Windows scenes cannot map a drive to a folder of their own";
    const fs::path root = std::string(1, static_cast<char>(std::toupper(letter))) + ":\\";
    if (letter == 'c') {
        // The system's drive stays as it is; what a scene puts there is the suite's folder.
        m_systemDriveUsed = true;
    } else if (IsSceneDrive(letter) && fs::is_directory(root)) {
        EmptyFolder(root);
    } else {
        ADD_FAILURE() << "drive " << letter << ": is not lent to scenes (TARVOK_SCENE_DRIVES)";
    }
    m_drives[letter] = root;
    return root;
}

void TestPrefix::SetUserHive(const std::vector<HiveKey>& keys) {
    WriteKeys(false, keys, m_userKeys);
}
void TestPrefix::SetMachineHive(const std::vector<HiveKey>& keys) {
    WriteKeys(true, keys, m_machineKeys);
}
void TestPrefix::SetUserHiveText(const std::string&) {
    ADD_FAILURE() << "hive files are Wine's; Windows scenes write keys (SetUserHive)";
}
void TestPrefix::SetMachineHiveText(const std::string&) {
    ADD_FAILURE() << "hive files are Wine's; Windows scenes write keys (SetMachineHive)";
}

} // namespace test
