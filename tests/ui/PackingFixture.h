#pragma once

// The packing suite's scene: an installation with a few files, the main dialog on it, and
// Start pressed as a user does; for the cases that both hosts run (PackingTest.cpp) and those
// only Linux can stage (PackingLinuxTest.cpp).

#include "MainDialogFixture.h"
#include "TestPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test {

// "dd.mm.yyyy HH:MM:SS"
inline bool IsReportDate(const std::string& line) {
    const std::string shape = "00.00.0000 00:00:00";
    if (line.size() != shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == '0' ? !digit : line[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

inline constexpr int kConfig = kConfigRow;
inline constexpr int kLog = kLogRow;
inline constexpr int kFirstCustom = kFirstCustomRow;

// An installation with a few files, the main dialog on it, and Start pressed as a user does.
class PackingTest : public MainDialogFixture {
protected:
    void SetUp() override {
        MainDialogFixture::SetUp();
        m_prefix.InstallSuite({"Tarvok.ini"}, {"Config/Setup.ini", "Config/sub/b.cfg"});
        TestPrefix::MakeDir(D() / "out");
        m_strTarget = L"D:\\out\\TarvokZIP.zip";
    }

    std::filesystem::path Target() const { return D() / "out" / "TarvokZIP.zip"; }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }
};

} // namespace test
