#pragma once

// Reads our archives with readers that we did not write: Python's zipfile and unzip -t.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test {

struct ArchiveCheck {
    bool valid = false;      // zipfile found no damage and every expected entry matches
    bool unzipValid = false; // unzip -t found no error
    std::vector<std::string> entries;
    std::map<std::string, std::vector<int>> times; // entry -> y m d H M S
    std::string report;                            // TarvokZIP.txt as UTF-8 with "\n"
    std::string output;
};

// `expected` maps entry names to host files whose bytes the entries must hold.
ArchiveCheck CheckArchive(const std::filesystem::path& archive,
                          const std::map<std::string, std::filesystem::path>& expected = {});

// A path as one word of a shell command (in single quotes; our test paths hold none).
std::string ShellQuoted(const std::filesystem::path& path);

// Runs a command; its exit status, and its output in `output`.
int RunCommand(const std::string& command, std::string* output = nullptr);

} // namespace test
