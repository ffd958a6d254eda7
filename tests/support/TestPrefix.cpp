#include "TestPrefix.h"

#include "platform/win/Text.h"

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <stdexcept>

namespace test {

ScopedEnv::~ScopedEnv() {
    for (const auto& [name, value] : m_saved) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

void ScopedEnv::Set(const std::string& name, const std::optional<std::string>& value) {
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

std::string EscapeHiveText(const std::wstring& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        switch (c) {
        case L'\\':
            out += "\\\\";
            break;
        case L'"':
            out += "\\\"";
            break;
        case L'[':
            out += "\\[";
            break;
        case L']':
            out += "\\]";
            break;
        case L'\n':
            out += "\\n";
            break;
        case L'\r':
            out += "\\r";
            break;
        case L'\t':
            out += "\\t";
            break;
        case L'\0':
            out += "\\0";
            break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out.push_back(static_cast<char>(c));
            } else {
                // Wine pads to four digits when a hex digit follows.
                char buffer[16];
                bool hexNext = i + 1 < text.size() && std::iswxdigit(text[i + 1]);
                std::snprintf(buffer, sizeof buffer, hexNext ? "\\x%04x" : "\\x%x",
                              static_cast<unsigned>(c));
                out += buffer;
            }
        }
    }
    return out;
}

HiveValue HiveValue::Sz(std::wstring name, std::wstring text) {
    return {std::move(name), "\"" + EscapeHiveText(text) + "\""};
}

HiveValue HiveValue::ExpandSz(std::wstring name, std::wstring text) {
    return {std::move(name), "str(2):\"" + EscapeHiveText(text) + "\""};
}

HiveValue HiveValue::Dword(std::wstring name, unsigned value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "dword:%08x", value);
    return {std::move(name), buffer};
}

std::string HiveText(const std::vector<HiveKey>& keys) {
    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\n\n#arch=win64\n";
    for (const HiveKey& key : keys) {
        text += "\n[" + EscapeHiveText(key.path) + "] 1797468062\n#time=1dd8dbf4aee8e8e\n";
        for (const HiveValue& value : key.values) {
            text +=
                value.name.empty() ? std::string("@") : "\"" + EscapeHiveText(value.name) + "\"";
            text += "=" + value.data + "\n";
        }
    }
    return text;
}

TestPrefix::TestPrefix() {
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
    fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_root, ignored);
}

fs::path TestPrefix::AddDrive(char letter, fs::path folder) {
    if (folder.empty()) {
        folder = m_root / (std::string("drive_") + letter);
    }
    MakeDir(folder);
    fs::create_directory_symlink(folder, m_prefix / "dosdevices" / (std::string(1, letter) + ":"));
    return folder;
}

void TestPrefix::InstallSuite(const std::vector<std::string>& tarvokFiles,
                              const std::vector<std::string>& dataFiles) {
    fs::path c = AddDrive('c');
    fs::path d = AddDrive('d');
    SetUserHive({{L"Software\\Tarvok\\Path", {HiveValue::Sz(L"DATEN", L"D:\\Daten")}}});
    MakeTree(c / "Program Files" / "Tarvok", tarvokFiles);
    MakeTree(d / "Daten", dataFiles);
    m_env.Set("LANG", "en_US.UTF-8");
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

fs::path TestPrefix::WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path;
}

fs::path TestPrefix::MakeDir(const fs::path& path) {
    fs::create_directories(path);
    return path;
}

} // namespace test

namespace test {

void TestPrefix::MakeTree(const fs::path& folder, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        if (entry.ends_with('/')) {
            MakeDir(folder / entry);
        } else {
            WriteFile(folder / entry, entry);
        }
    }
}

} // namespace test
