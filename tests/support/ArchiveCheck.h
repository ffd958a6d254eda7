#pragma once

// Reads our archives with readers that we did not write: on Linux Python's zipfile and unzip -t
// (ArchiveCheck.cpp); on Windows, where Wine cannot start those, a zlib reader of the tests' own
// (tests/windows/ArchiveCheck.cpp).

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

} // namespace test
