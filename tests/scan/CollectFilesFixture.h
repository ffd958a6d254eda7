#pragma once

// The file collection's suites: drive D: of a scene of its own, and the files that a walk below
// D:\T collects, relative to it.

#include "TestPrefix.h"
#include "job/ZipJob.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class CollectFilesTest : public ::testing::Test {
protected:
    void SetUp() override { m_d = m_prefix.AddDrive('d'); }

    std::vector<std::wstring> Collect(const std::wstring& directory, const std::wstring& mask,
                                      const std::wstring& limit) {
        std::vector<std::wstring> relative;
        for (const std::wstring& path : ZipJob::CollectFiles(directory, mask, limit)) {
            EXPECT_EQ(path.rfind(L"D:\\T\\", 0), 0u) << win::WideToUtf8(path);
            relative.push_back(path.substr(5));
        }
        return relative;
    }

    test::TestPrefix m_prefix;
    std::filesystem::path m_d;
};
