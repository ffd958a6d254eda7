#pragma once

// The packing run's suites: a suite installed in a scene of its own, a job on it and an observer
// that writes down what the run tells.

#include "Fixtures.h"
#include "TestPrefix.h"
#include "job/ZipJob.h"
#include "pack/PackingObserver.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Writes down what the run tells and stops it when `stopWhen` says so.
class RecordingObserver : public PackingObserver {
public:
    bool StopRequested() override {
        ++m_nAsked;
        return stopWhen && stopWhen(*this);
    }
    void FileStarted(const std::wstring& path) override { files.push_back(path); }
    void Progressed(double doneKB, double totalKB) override {
        progress.push_back(doneKB);
        total = totalKB;
    }

    std::function<bool(const RecordingObserver&)> stopWhen;
    std::vector<std::wstring> files;
    std::vector<double> progress;
    double total = -1;
    int m_nAsked = 0;
};

constexpr std::size_t kLargeBytes = 8 << 20;

// A suite with a few small files in Config and one large one of its own in "large", and a job
// on it with no source selected and the archive going to D:\out.
class PackingRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_prefix.InstallSuite({"Tarvok.ini"}, {"Config/Setup.ini", "Config/sub/b.cfg"});
        m_d = m_prefix.Drive('d');
        test::TestPrefix::WriteFile(m_d / "Daten" / "large" / "large.bin",
                                    test::Noise(kLargeBytes));
        test::TestPrefix::MakeDir(m_d / "out");
        NewJob();
    }

    void NewJob() {
        m_job = ZipJob();
        m_job.m_strTargetFile = L"D:\\out\\TarvokZIP.zip";
        for (ZipSource& source : m_job.m_sources) {
            source.m_bSelected = false;
        }
    }

    // Selects a source over `directory` with `mask`, counted as packing will find it.
    void Select(int row, const std::wstring& directory, const std::wstring& mask = L"*.*") {
        ZipSource& source = m_job.m_sources[static_cast<std::size_t>(row)];
        source.m_strPath = directory;
        source.m_strMask = mask;
        source.m_bSelected = true;
        m_job.CountSource(row);
    }

    std::filesystem::path Target() const { return m_d / "out" / "TarvokZIP.zip"; }

    test::TestPrefix m_prefix;
    std::filesystem::path m_d;
    ZipJob m_job;
    RecordingObserver m_observer;
};
