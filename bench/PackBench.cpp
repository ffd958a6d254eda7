// Packing a generated tree of about 300 MB in 20,000 files (text and data that does not
// compress) through the real packing run, against zip -9 and bsdtar on the same tree.

#include "BenchSupport.h"
#include "job/ZipJob.h"
#include "pack/TarvokZIPWaitDlg.h"
#include "ui/Resources.h"

#include <QApplication>

#include <cstdio>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100; // 20,000 files
constexpr std::size_t kTextSize = 9000;
constexpr std::size_t kBinarySize = 21000;

const char* const kWords[] = {"G01",   "X12.500", "Y-3.250", "F1200",    "M03",
                              "S8000", "T04",     "axis",    "spindle",  "offset",
                              "tool",  "machine", "feed",    "; comment"};

void Generate(const fs::path& root) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int folder = 0; folder < kFolders; ++folder) {
        fs::path dir =
            root / ("Machine" + std::to_string(folder / 20)) / ("Part" + std::to_string(folder));
        fs::create_directories(dir);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            bool binary = f % 2 == 1;
            std::ofstream out(dir / ("file" + std::to_string(f) + (binary ? ".jpg" : ".nc")),
                              std::ios::binary);
            std::string data;
            if (binary) {
                data.resize(kBinarySize);
                for (char& c : data) {
                    c = static_cast<char>(byte(random));
                }
            } else {
                while (data.size() < kTextSize) {
                    data += kWords[word(random)];
                    data += (data.size() % 7 == 0) ? '\n' : ' ';
                }
            }
            out << data;
        }
    }
}

// The job as the main dialog leaves it: one selected source over the tree, counted.
ZipJob MakeJob(const fs::path& target) {
    ZipJob job;
    for (ZipSource& source : job.m_sources) {
        source.m_bSelected = false;
    }
    job.AddSource(L"Bench", L"D:\\", L"*.*", L"", true, true, true, true);
    job.CountSource(static_cast<int>(job.m_sources.size()) - 1);
    job.m_strTargetFile = L"Z:" + std::wstring(target.wstring());
    for (wchar_t& c : job.m_strTargetFile) {
        c = c == L'/' ? L'\\' : c;
    }
    return job;
}

// The packing run as Start runs it: the progress dialog on the job.
void PackWithTarvok(ZipJob& job) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "pack_bench";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    CTarvokZIPWaitDlg dialog;
    dialog.m_pJob = &job;
    if (dialog.DoModal() != 1) {
        std::fprintf(stderr, "pack: the run did not finish\n");
    }
}

} // namespace

int main() {
    InstallProgramResources(); // the progress dialog's template and texts, as the program does
    bench::ScratchDir scratch("tarvok-pack-bench");
    fs::path tree = scratch.Path() / "data";
    Generate(tree);
    bench::MakePrefix(scratch.Path(), tree);
    std::string treeArg = "'" + tree.string() + "'";
    fs::path ours = scratch.Path() / "tarvok.zip";
    fs::path zip = scratch.Path() / "zip9.zip";
    fs::path bsdtar = scratch.Path() / "bsdtar.zip";

    ZipJob job = MakeJob(ours);
    constexpr int kRepeats = 3;
    bench::Run tarvok = bench::MeasureInChild([&] { PackWithTarvok(job); }, kRepeats);
    bench::Run zip9 = bench::MeasureCommand("cd " + treeArg + " && rm -f '" + zip.string() +
                                                "' && zip -9 -r -q '" + zip.string() + "' .",
                                            kRepeats);
    bench::Run tar = bench::MeasureCommand(
        "cd " + treeArg + " && bsdtar --format zip --options zip:compression-level=9 -cf '" +
            bsdtar.string() + "' .",
        kRepeats);
    auto size = [](const fs::path& p) { return fs::exists(p) ? fs::file_size(p) : 0; };
    std::printf("pack: input %.1f MB in %d files\n",
                static_cast<double>(kFolders * kFilesPerFolder / 2 * (kTextSize + kBinarySize)) /
                    1e6,
                kFolders * kFilesPerFolder);
    std::printf("pack: TarvokZIP %.2f s (cpu %.2f s), %llu bytes, peak %ld kB\n", tarvok.seconds,
                tarvok.cpuSeconds, static_cast<unsigned long long>(size(ours)), tarvok.peakKB);
    std::printf("pack: zip -9    %.2f s (cpu %.2f s), %llu bytes\n", zip9.seconds, zip9.cpuSeconds,
                static_cast<unsigned long long>(size(zip)));
    std::printf("pack: bsdtar    %.2f s (cpu %.2f s), %llu bytes\n", tar.seconds, tar.cpuSeconds,
                static_cast<unsigned long long>(size(bsdtar)));
    std::printf("pack: ratio to zip -9: wall time %.2f, cpu time %.2f, size %.3f\n",
                tarvok.seconds / zip9.seconds, tarvok.cpuSeconds / zip9.cpuSeconds,
                static_cast<double>(size(ours)) / static_cast<double>(size(zip)));
    return 0;
}
