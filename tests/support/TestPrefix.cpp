/*
 * Builds what a Wine prefix holds for a test: registry hives as text in Wine's file format, and
 * trees of files on its drives. The HiveValue makers keep each value twice, escaped for the file
 * and in plain form. HiveText joins keys and their values into one hive, and InstallSuite sets up
 * drives, user hive, program folder and data folder in one call.
 */
#include "TestPrefix.h"

#include "platform/win/Text.h"

#include <cstdio>
#include <cwctype>
#include <fstream>

namespace test {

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
                // Without the padding a reader would take the next character into the number:
                // U+00E4 followed by "b" must be `\x00e4b`, because `\xe4b` reads as one
                // character.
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
    // Escape first: the return below moves `text` away.
    std::string data = "\"" + EscapeHiveText(text) + "\"";
    return {std::move(name), std::move(data), Type::Sz, std::move(text)};
}

HiveValue HiveValue::ExpandSz(std::wstring name, std::wstring text) {
    // The 2 is the registry's number for REG_EXPAND_SZ; a plain string has no such prefix.
    std::string data = "str(2):\"" + EscapeHiveText(text) + "\"";
    return {std::move(name), std::move(data), Type::ExpandSz, std::move(text)};
}

HiveValue HiveValue::Dword(std::wstring name, unsigned value) {
    char buffer[32];
    // Always eight hex digits: 10 becomes `dword:0000000a`.
    std::snprintf(buffer, sizeof buffer, "dword:%08x", value);
    return {std::move(name), buffer, Type::Dword, {}, value};
}

std::string HiveText(const std::vector<HiveKey>& keys) {
    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\n\n#arch=win64\n";
    for (const HiveKey& key : keys) {
        // The time stamps are constants, so the same keys give the same text on every run.
        text += "\n[" + EscapeHiveText(key.path) + "] 1797468062\n#time=1dd8dbf4aee8e8e\n";
        for (const HiveValue& value : key.values) {
            text +=
                value.name.empty() ? std::string("@") : "\"" + EscapeHiveText(value.name) + "\"";
            text += "=" + value.data + "\n";
        }
    }
    return text;
}

void TestPrefix::InstallSuite(const std::vector<std::string>& tarvokFiles,
                              const std::vector<std::string>& dataFiles) {
    fs::path c = AddDrive('c');
    fs::path d = AddDrive('d');
    // DATEN must name the folder that the data files go to below, `Daten` on drive D.
    SetUserHive({{L"Software\\Tarvok\\Path", {HiveValue::Sz(L"DATEN", L"D:\\Daten")}}});
    MakeTree(c / "Program Files" / "Tarvok", tarvokFiles);
    MakeTree(d / "Daten", dataFiles);
    m_env.Set("LANG", "en_US.UTF-8");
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
        // An entry that ends in a slash becomes an empty folder. Any other becomes a file that
        // holds its own relative path, so `a/b.txt` contains "a/b.txt" and files of different
        // entries differ in content.
        if (entry.ends_with('/')) {
            MakeDir(folder / entry);
        } else {
            WriteFile(folder / entry, entry);
        }
    }
}

} // namespace test
