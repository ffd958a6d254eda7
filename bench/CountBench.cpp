// Counting a large source against find(1) on the same tree: 100,000 files in 5,000 folders.

#include "BenchSupport.h"
#include "job/ZipJob.h"

#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kTopFolders = 50;
constexpr int kSubFolders = 100; // 50 * 100 = 5,000 folders with files
constexpr int kFilesPerFolder = 20;

void Generate(const fs::path& root) {
    for (int top = 0; top < kTopFolders; ++top) {
        for (int sub = 0; sub < kSubFolders; ++sub) {
            fs::path folder =
                root / ("Group" + std::to_string(top)) / ("Machine_" + std::to_string(sub));
            fs::create_directories(folder);
            for (int f = 0; f < kFilesPerFolder; ++f) {
                std::ofstream out(folder /
                                  ("Param" + std::to_string(f) + (f % 3 ? ".ini" : ".dat")));
                out << std::string(static_cast<std::size_t>(f * 37 % 500), 'x');
            }
        }
    }
}

void CountDriveD(bool report) {
    ZipJob job;
    job.AddSource(L"Bench", L"D:\\", L"*.*", L"", true, true, true, true);
    job.CountSource(static_cast<int>(job.m_sources.size()) - 1);
    if (report) {
        std::printf("count: %u files, %.2f kB\n", job.m_sources.back().m_nFileCount,
                    job.m_sources.back().m_dSizeKB);
    }
}

} // namespace

// With --profile, counts ten times in this process only (for a profiler).
int main(int argc, char** argv) {
    bool profile = argc > 1 && std::string(argv[1]) == "--profile";
    bench::ScratchDir scratch("tarvok-count-bench");
    fs::path tree = scratch.Path() / "data";
    Generate(tree);
    bench::MakePrefix(scratch.Path(), tree);
    if (profile) {
        for (int i = 0; i < 10; ++i) {
            CountDriveD(i == 0);
        }
        return 0;
    }

    bench::Run count = bench::MeasureInChild([] { CountDriveD(false); }, 5);
    CountDriveD(true);
    bench::Run find = bench::MeasureCommand(
        "find '" + tree.string() + "' -type f -printf '%s\\n' > /dev/null", 5);
    std::printf("count: CountSource %.3f s (peak %ld kB), find %.3f s, ratio %.2f\n", count.seconds,
                count.peakKB, find.seconds, count.seconds / find.seconds);
    return 0;
}
