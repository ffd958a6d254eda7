#pragma once

// The archive writer's suites: drive D: of a scene of its own, and what they read back.

#include "Fixtures.h"
#include "InjectedFaults.h"
#include "TestPrefix.h"
#include "pack/ArchiveFaults.h"
#include "pack/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ArchiveWriterTest : public ::testing::Test {
protected:
    void SetUp() override { m_d = m_prefix.AddDrive('d'); }
    std::filesystem::path Archive() const { return m_d / "out.zip"; }

    // Writes Archive() with two files of which the first would outgrow an archive without
    // ZIP64 and is cut off: small.txt alone is stored.
    void WriteWithAnEntryCutOff() {
        test::TestPrefix::WriteFile(m_d / "T" / "noise.bin", test::Noise(400000));
        test::TestPrefix::WriteFile(m_d / "T" / "small.txt", "small");
        test::InjectedFaults faults;
        ArchiveFaults::Scope injected(faults);
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Open(L"D:\\out.zip", false));
        faults.LimitEntries(100000);
        EXPECT_EQ(writer.AddFile(L"noise.bin", L"D:\\T\\noise.bin"),
                  ArchiveWriter::Result::NotAdded);
        faults.LimitEntries(std::nullopt);
        EXPECT_EQ(writer.AddFile(L"small.txt", L"D:\\T\\small.txt"), ArchiveWriter::Result::Added);
        ASSERT_TRUE(writer.Close());
    }

    test::TestPrefix m_prefix;
    std::filesystem::path m_d;
};

inline std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day;
    tm.tm_hour = hour, tm.tm_min = minute, tm.tm_sec = second, tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Every entry of a folder, hidden ones too.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
