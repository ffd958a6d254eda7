// Counting a large source against find(1) and du(1) on the same tree: 100,000 files in 5,000
// folders and 1,000,000 files in 50,000 folders, 20 files to a folder.
//
//   count_bench [--rounds N] [--files N]   one tree of N files instead of both
//   count_bench --against DIR ...          also the count of another build's count_bench in DIR
//                                          (the commit before a change), in turn with this one
//   count_bench --profile N [--files N] [--keep DIR]
//                                          N counts in this process only, for a profiler; with
//                                          --keep the tree is kept in DIR for the next profile
//   count_bench --child                    one count of drive D: (what the comparison runs)

#include "BenchSupport.h"
#include "job/ZipJob.h"

#include <cstdio>

namespace fs = std::filesystem;

namespace {

constexpr int kFilesPerFolder = 20;
constexpr int kSubFolders = 100;

void Generate(const fs::path& root, int files) {
    int folders = files / kFilesPerFolder;
    for (int folder = 0; folder < folders; ++folder) {
        fs::path dir = root / ("Group" + std::to_string(folder / kSubFolders)) /
                       ("Machine_" + std::to_string(folder % kSubFolders));
        fs::create_directories(dir);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            bench::WriteFile(dir / ("Param" + std::to_string(f) + (f % 3 ? ".ini" : ".dat")),
                             std::string(static_cast<std::size_t>(f * 37 % 500), 'x'));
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

int main(int argc, char** argv) {
    if (bench::HasOption(argc, argv, "child")) {
        bench::TimeWork([] { CountDriveD(false); });
        return 0;
    }
    int rounds = bench::IntOption(argc, argv, "rounds", 7);
    int profile = bench::IntOption(argc, argv, "profile", 0);
    int only = bench::IntOption(argc, argv, "files", 0);
    std::vector<int> sizes = only > 0 ? std::vector<int>{only} : std::vector<int>{100000, 1000000};
    if (profile > 0 && only == 0) {
        sizes = {100000};
    }
    for (int files : sizes) {
        bench::ScratchDir scratch("tarvok-count-bench");
        fs::path tree = scratch.Path() / "data";
        if (std::string kept = bench::TextOption(argc, argv, "keep", ""); !kept.empty()) {
            tree = kept;
        }
        if (!fs::exists(tree)) {
            Generate(tree, files);
        }
        bench::MakePrefix(scratch.Path(), tree);
        if (profile > 0) {
            for (int i = 0; i < profile; ++i) {
                CountDriveD(i == 0);
            }
            return 0;
        }
        CountDriveD(true);
        std::string self = bench::SelfPath();
        std::vector<bench::Contender> contenders = {
            {"CountSource",
             [&] {
                 return bench::RunCommand({self, "--child"}, {}, true);
             }},
            {"find -printf %s",
             [&] {
                 return bench::RunCommand({"/bin/sh", "-c",
                                           "exec find \"$0\" -type f -printf '%s\\n' > /dev/null",
                                           tree.string()});
             }},
            {"du -sb",
             [&] {
                 return bench::RunCommand(
                     {"/bin/sh", "-c", "exec du -sb \"$0\" > /dev/null", tree.string()});
             }},
        };
        if (std::string against = bench::TextOption(argc, argv, "against", ""); !against.empty()) {
            std::string other = (fs::path(against) / "count_bench").string();
            contenders.push_back({"CountSource (against)", [other] {
                                      return bench::RunCommand({other, "--child"}, {}, true);
                                  }});
        }
        bench::Compare("count: " + std::to_string(files) + " files", contenders, rounds);
    }
    return 0;
}
