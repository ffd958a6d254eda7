// Packing generated trees through the real packing run (the progress dialog, offscreen, with its
// workers: one per usable processor), through the same run without workers (every file read and
// deflated by the writer, as on one processor, with the run's report: what the run costs beyond
// the writer), through the archive writer alone (the same files, no report), with zip -9 and
// bsdtar at their highest level, and with 7-Zip's ZIP at level 5 on as many threads as the
// packing run has processors:
//
//   small20k   20,000 INI and XML files of 0.5-4 kB, 50 to a folder
//   small70k   70,000 such files
//   realistic  about 274 MB in 14,910 files: configurations, logs, compressed files and two
//              50 MB databases
//   mixed      about 300 MB in 20,000 files, half text, half data that does not compress
//
// and, when named, two trees for the memory that a run holds:
//
//   nearlimit  40 files of 60 MB that do not compress, each just under what a worker takes
//   empty1m    1,000,000 empty files, 1,000 to a folder
//
//   pack_bench [--rounds N] [--trees a,b]      the trees named instead of all
//   pack_bench --cores 1,2,4,all ...           the packing run and 7-Zip on the first 1, 2, 4
//                                              and all usable processors, in turn with the
//                                              others; a table gives the run's time as a
//                                              multiple of zip -9's and 7-Zip's on as many
//                                              (the default: all). For the figures of the
//                                              progress dialog on a display, run it under
//                                              xvfb-run with QT_QPA_PLATFORM=xcb.
//   pack_bench --against DIR ...               also the packing run and the writer of another
//                                              build's pack_bench in DIR (the commit before a
//                                              change), in turn with this build's
//   pack_bench --profile run|run-single|run-workers|writer --trees a [--keep DIR]
//              [--workers N]                   one run in this process, for a profiler; with
//                                              --keep the tree is kept in DIR for the next one;
//                                              run-workers with N workers (the default: one
//                                              per usable processor)
//   pack_bench --child run|run-single|writer --target T --size-kb S --count N
//                                              one run on drive D: (what the comparison runs)

#include "BenchSupport.h"
#include "job/ZipJob.h"
#include "pack/ArchiveWriter.h"
#include "pack/PackingRun.h"
#include "platform/win/FileApi.h"
#include "ui/ProgramResources.h"
#include "ui/TarvokZIPWaitDlg.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kWords[] = {"G01",   "X12.500", "Y-3.250", "F1200",    "M03",
                              "S8000", "T04",     "axis",    "spindle",  "offset",
                              "tool",  "machine", "feed",    "; comment"};
const char* const kKeys[] = {"Name",  "Path",  "Enabled", "Speed",  "Offset", "Tool",
                             "Limit", "Count", "Unit",    "Factor", "Mode",   "Version"};

using Random = std::mt19937;

int Between(Random& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

std::string Value(Random& random) {
    switch (Between(random, 0, 3)) {
    case 0:
        return std::to_string(Between(random, 0, 100000));
    case 1:
        return std::to_string(Between(random, 0, 9999)) + "." +
               std::to_string(Between(random, 0, 999));
    case 2:
        return Between(random, 0, 1) ? "true" : "false";
    default:
        return std::string("C:\\Suite\\") + kWords[Between(random, 0, 13)] + "\\" +
               kKeys[Between(random, 0, 11)] + ".dat";
    }
}

// A configuration file of about `size` bytes: INI for even numbers, XML for odd ones.
std::string ConfigText(Random& random, std::size_t size, bool xml) {
    std::string text =
        xml ? "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<settings>\r\n" : "; generated\r\n";
    int section = 0;
    while (text.size() < size) {
        if (xml) {
            text += "  <param name=\"" + std::string(kKeys[Between(random, 0, 11)]) +
                    std::to_string(Between(random, 0, 40)) + "\" value=\"" + Value(random) +
                    "\"/>\r\n";
        } else {
            if (Between(random, 0, 7) == 0) {
                text += "\r\n[Section" + std::to_string(++section) + "]\r\n";
            }
            text += std::string(kKeys[Between(random, 0, 11)]) +
                    std::to_string(Between(random, 0, 40)) + "=" + Value(random) + "\r\n";
        }
    }
    if (xml) {
        text += "</settings>\r\n";
    }
    return text;
}

std::string LogText(Random& random, std::size_t size) {
    std::string text;
    int second = 0;
    while (text.size() < size) {
        second += Between(random, 0, 30);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2026-11-%02d %02d:%02d:%02d ", 1 + second / 86400 % 28,
                      second / 3600 % 24, second / 60 % 60, second % 60);
        text += stamp;
        text += Between(random, 0, 9) ? "INFO  " : "WARN  ";
        for (int w = Between(random, 3, 9); w > 0; --w) {
            text += kWords[Between(random, 0, 13)];
            text += ' ';
        }
        text += Value(random) + "\r\n";
    }
    return text;
}

std::string Noise(Random& random, std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        std::uint32_t word = random();
        std::memcpy(data.data() + i, &word, 4);
    }
    return data;
}

// Fixed-size records: a number, a name, a measured value and a padded remainder.
std::string Database(Random& random, std::size_t size) {
    constexpr std::size_t kRecord = 256;
    std::string data;
    data.reserve(size);
    for (std::uint64_t id = 0; data.size() + kRecord <= size; ++id) {
        std::string record(kRecord, '\0');
        record.replace(0, 8, reinterpret_cast<const char*>(&id), 8);
        std::string name = std::string(kKeys[id % 12]) + "_" + kWords[random() % 14] +
                           std::to_string(random() % 1000);
        record.replace(8, name.size(), name);
        double measured = static_cast<double>(random() % 1000000) / 1000;
        record.replace(64, 8, reinterpret_cast<const char*>(&measured), 8);
        std::string note = Value(random);
        record.replace(72, std::min<std::size_t>(note.size(), 100), note.substr(0, 100));
        data += record;
    }
    data.resize(size, '\0');
    return data;
}

void SmallFiles(const fs::path& root, int count) {
    Random random(7);
    constexpr int kPerFolder = 50;
    for (int i = 0; i < count; ++i) {
        int folder = i / kPerFolder;
        fs::path dir = root / ("Machine" + std::to_string(folder / 20)) /
                       ("Config" + std::to_string(folder % 20));
        if (i % kPerFolder == 0) {
            fs::create_directories(dir);
        }
        bool xml = i % 2 == 1;
        bench::WriteFile(
            dir / ("param" + std::to_string(i % kPerFolder) + (xml ? ".xml" : ".ini")),
            ConfigText(random, static_cast<std::size_t>(Between(random, 500, 4000)), xml));
    }
}

void Realistic(const fs::path& root) {
    Random random(11);
    SmallFiles(root / "Config", 14208); // about 31 MB
    for (int i = 0; i < 300; ++i) {     // about 75 MB
        fs::path dir = root / "Logs" / ("Station" + std::to_string(i / 30));
        fs::create_directories(dir);
        bench::WriteFile(dir / ("run" + std::to_string(i) + ".log"),
                         LogText(random, static_cast<std::size_t>(Between(random, 50000, 450000))));
    }
    const char* const kinds[] = {".zip", ".jpg", ".gz", ".png"};
    for (int i = 0; i < 400; ++i) { // about 80 MB
        fs::path dir = root / "Archive" / ("Set" + std::to_string(i / 40));
        fs::create_directories(dir);
        bench::WriteFile(dir / ("item" + std::to_string(i) + kinds[i % 4]),
                         Noise(random, static_cast<std::size_t>(Between(random, 50000, 350000))));
    }
    fs::create_directories(root / "Database");
    for (int i = 0; i < 2; ++i) { // 100 MB
        bench::WriteFile(root / "Database" / ("machine" + std::to_string(i) + ".db"),
                         Database(random, 50u << 20));
    }
}

void Mixed(const fs::path& root) {
    Random random(42);
    for (int folder = 0; folder < 200; ++folder) {
        fs::path dir =
            root / ("Machine" + std::to_string(folder / 20)) / ("Part" + std::to_string(folder));
        fs::create_directories(dir);
        for (int f = 0; f < 100; ++f) {
            bool binary = f % 2 == 1;
            std::string data;
            if (binary) {
                data = Noise(random, 21000);
            } else {
                while (data.size() < 9000) {
                    data += kWords[Between(random, 0, 13)];
                    data += (data.size() % 7 == 0) ? '\n' : ' ';
                }
            }
            bench::WriteFile(dir / ("file" + std::to_string(f) + (binary ? ".jpg" : ".nc")), data);
        }
    }
}

void NearLimit(const fs::path& root) {
    Random random(7);
    fs::create_directories(root / "Data");
    for (int i = 0; i < 40; ++i) {
        std::string name = std::to_string(i).append(".bin");
        bench::WriteFile(root / "Data" / name.insert(0, "block"), Noise(random, 60u << 20));
    }
}

void EmptyFiles(const fs::path& root) {
    for (int folder = 0; folder < 1000; ++folder) {
        fs::path dir = root / std::to_string(folder);
        fs::create_directories(dir);
        for (int f = 0; f < 1000; ++f) {
            bench::WriteFile(dir / std::to_string(f).append(".ini"), "");
        }
    }
}

struct Tree {
    std::string name;
    void (*generate)(const fs::path&);
    bool byDefault = true; // measured when no tree is named
};

const Tree kTrees[] = {
    {"small20k", [](const fs::path& root) { SmallFiles(root, 20000); }},
    {"small70k", [](const fs::path& root) { SmallFiles(root, 70000); }},
    {"realistic", Realistic},
    {"mixed", Mixed},
    {"nearlimit", NearLimit, false},
    {"empty1m", EmptyFiles, false},
};

void PackWithRun(ZipJob& job);
void PackWithoutWorkers(const ZipJob& job);
std::unique_ptr<QApplication> MakeApplication();
void PackWithWriter(const ZipJob& job, const fs::path& target);

std::wstring WindowsPath(const fs::path& host) {
    std::wstring path = L"Z:" + host.wstring();
    for (wchar_t& c : path) {
        c = c == L'/' ? L'\\' : c;
    }
    return path;
}

// The job as the main dialog leaves it: one selected source over drive D:, counted.
ZipJob MakeJob(const fs::path& target) {
    ZipJob job;
    for (ZipSource& source : job.m_sources) {
        source.m_bSelected = false;
    }
    job.AddSource(L"Bench", L"D:\\", L"*.*", L"", true, true, true, true);
    job.CountSource(static_cast<int>(job.m_sources.size()) - 1);
    job.m_strTargetFile = WindowsPath(target);
    return job;
}

// The same job with the count that the caller took, so that a measured run does not count.
int RunChild(int argc, char** argv) {
    ZipJob job;
    for (ZipSource& source : job.m_sources) {
        source.m_bSelected = false;
    }
    job.AddSource(L"Bench", L"D:\\", L"*.*", L"", true, true, true, true);
    job.m_sources.back().m_dSizeKB =
        std::atof(bench::TextOption(argc, argv, "size-kb", "0").c_str());
    job.m_sources.back().m_nFileCount =
        static_cast<std::uint32_t>(bench::IntOption(argc, argv, "count", 0));
    fs::path target = bench::TextOption(argc, argv, "target", "");
    job.m_strTargetFile = WindowsPath(target);
    std::string child = bench::TextOption(argc, argv, "child", "");
    if (child == "writer") {
        bench::TimeWork([&] { PackWithWriter(job, target); });
    } else if (child == "run-single") {
        bench::TimeWork([&] { PackWithoutWorkers(job); });
    } else {
        std::unique_ptr<QApplication> application = MakeApplication();
        bench::TimeWork([&] { PackWithRun(job); });
    }
    return 0;
}

// The packing run as Start runs it: the progress dialog on the job.
void PackWithRun(ZipJob& job) {
    CTarvokZIPWaitDlg dialog;
    dialog.m_pJob = &job;
    if (dialog.DoModal() != 1) {
        std::fprintf(stderr, "pack: the run did not finish\n");
        std::exit(1);
    }
}

// The packing run without its dialog, on this thread, with `workers` (none: what one
// processor does); tells the processor time of this thread, the writer's, per file.
void PackWithoutDialog(const ZipJob& job, int workers, bool tell = false) {
    class Silent : public PackingObserver {
        bool StopRequested() override { return false; }
        void FileStarted(const std::wstring&) override {}
        void Progressed(double, double) override {}
    } observer;
    auto start = std::chrono::steady_clock::now();
    double cpu = bench::ThreadCpuSeconds();
    if (PackingRun(job, observer, workers).Run() != PackingRun::Result::Finished) {
        std::fprintf(stderr, "pack: the run did not finish\n");
        std::exit(1);
    }
    cpu = bench::ThreadCpuSeconds() - cpu;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (tell) {
        double files = std::max(1.0, static_cast<double>(job.m_sources.back().m_nFileCount));
        std::printf("run with %d workers: wall %.3f s, the writer's thread %.3f s of processor "
                    "time, %.2f us per file\n",
                    workers, wall, cpu, cpu / files * 1e6);
    }
}

void PackWithoutWorkers(const ZipJob& job) {
    PackWithoutDialog(job, 0);
}

// The application as the program has it when Start is pressed: made, with its fonts loaded.
std::unique_ptr<QApplication> MakeApplication() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // unless another is asked for
    static int argc = 1;
    static char name[] = "pack_bench";
    static char* argv[] = {name, nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);
    QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("TarvokZIP"));
    return application;
}

// The archive writer alone on the same files, called as the packing run calls it: no report,
// no observer, no workers.
void PackWithWriter(const ZipJob& job, const fs::path& target) {
    ArchiveWriter archive;
    if (!archive.Open(WindowsPath(target), false)) {
        std::exit(1);
    }
    std::vector<std::wstring> files = job.CollectFiles(L"D:\\", L"*.*", L"");
    {
        win::FolderHandleScope folders; // as the packing run opens the files of a source
        for (const std::wstring& file : files) {
            archive.AddFile(MakeEntryName(file), file);
        }
    }
    if (!archive.Close()) {
        std::exit(1);
    }
}

// "1,2,4,all": the first that many of the usable processors, each list once.
std::vector<std::vector<int>> CoreLists(const std::string& text, const std::vector<int>& usable) {
    std::vector<std::vector<int>> lists;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t comma = std::min(text.find(',', at), text.size());
        std::string item = text.substr(at, comma - at);
        at = comma + 1;
        std::size_t n =
            item == "all" ? usable.size() : static_cast<std::size_t>(std::atoi(item.c_str()));
        n = std::min(n, usable.size());
        if (n == 0) {
            continue;
        }
        std::vector<int> cpus(usable.begin(), usable.begin() + static_cast<std::ptrdiff_t>(n));
        if (std::find(lists.begin(), lists.end(), cpus) == lists.end()) {
            lists.push_back(cpus);
        }
    }
    return lists;
}

void Measure(const Tree& tree, int rounds, const std::string& profile, const std::string& keep,
             const std::string& against, const std::vector<std::vector<int>>& cores, int workers) {
    bench::ScratchDir scratch("tarvok-pack-bench");
    fs::path data = keep.empty() ? scratch.Path() / "data" : fs::path(keep);
    if (!fs::exists(data)) {
        tree.generate(data);
    }
    bench::MakePrefix(scratch.Path(), data);
    fs::path ours = scratch.Path() / "run.zip";
    fs::path single = scratch.Path() / "single.zip";
    fs::path writer = scratch.Path() / "writer.zip";
    fs::path zip = scratch.Path() / "zip9.zip";
    fs::path tar = scratch.Path() / "bsdtar.zip";
    ZipJob job = MakeJob(ours);
    if (profile == "run") {
        std::unique_ptr<QApplication> application = MakeApplication();
        PackWithRun(job);
        return;
    }
    if (profile == "run-single") {
        PackWithoutDialog(job, 0, true);
        return;
    }
    if (profile == "run-workers") {
        PackWithoutDialog(job, workers, true);
        return;
    }
    if (profile == "writer") {
        PackWithWriter(job, writer);
        return;
    }
    std::string self = bench::SelfPath();
    char total[32];
    std::snprintf(total, sizeof total, "%.17g", job.m_sources.back().m_dSizeKB);
    std::string count = std::to_string(job.m_sources.back().m_nFileCount);
    auto runChild = [self, &total, &count](std::string program, const char* child, fs::path target,
                                           std::vector<int> cpus) {
        return [=, &total, &count] {
            return bench::RunCommand({program, "--child", child, "--target", target.string(),
                                      "--size-kb", total, "--count", count},
                                     {}, true, cpus);
        };
    };
    // The packing run and 7-Zip on each number of processors, first of all on the most.
    std::vector<bench::Contender> contenders;
    std::vector<fs::path> sevenZips;
    for (const std::vector<int>& cpus : cores) {
        std::string on = " on " + std::to_string(cpus.size());
        contenders.push_back({"packing run" + on, runChild(self, "run", ours, cpus)});
        fs::path seven = scratch.Path() / ("7zz-" + std::to_string(cpus.size()) + ".zip");
        sevenZips.push_back(seven);
        contenders.push_back({"7zz -mx=5 -mmt" + on, [seven, cpus, data] {
                                  fs::remove(seven);
                                  // As many threads as processors: 7-Zip counts the machine's.
                                  return bench::RunCommand({"/usr/bin/7zz", "a", "-tzip", "-mx=5",
                                                            "-mmt=" + std::to_string(cpus.size()),
                                                            "-bso0", "-bsp0", seven.string(), "."},
                                                           data, false, cpus);
                              }});
    }
    const std::size_t fixed = contenders.size();
    contenders.push_back({"run without workers", runChild(self, "run-single", single, {})});
    contenders.push_back({"writer alone", runChild(self, "writer", writer, {})});
    contenders.push_back(
        {"zip -9 -r -q", [&] {
             fs::remove(zip);
             return bench::RunCommand({"zip", "-9", "-r", "-q", zip.string(), "."}, data);
         }});
    contenders.push_back({"bsdtar level 9", [&] {
                              return bench::RunCommand({"bsdtar", "--format", "zip", "--options",
                                                        "zip:compression-level=9", "-cf",
                                                        tar.string(), "."},
                                                       data);
                          }});
    if (!against.empty()) {
        // The same children of the other build, on the same tree and prefix.
        const std::string other = (fs::path(against) / "pack_bench").string();
        for (const std::vector<int>& cpus : cores) {
            contenders.push_back(
                {"packing run on " + std::to_string(cpus.size()) + " (against)",
                 runChild(other, "run", scratch.Path() / "against-run.zip", cpus)});
        }
        contenders.push_back(
            {"writer alone (against)",
             runChild(other, "writer", scratch.Path() / "against-writer.zip", {})});
    }
    std::vector<std::vector<bench::Sample>> samples =
        bench::Compare("pack " + tree.name + ": " + count + " files, " +
                           std::to_string(job.m_sources.back().m_dSizeKB / 1024) + " MB",
                       contenders, rounds);

    // The table: per number of processors, the run's time as a multiple of zip -9's and of
    // 7-Zip's on as many, medians of the per-round ratios.
    auto ratio = [&](std::size_t a, std::size_t b) {
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            auto r = static_cast<std::size_t>(round);
            ratios.push_back(samples[a][r].seconds / samples[b][r].seconds);
        }
        return bench::Median(ratios);
    };
    auto median = [&](std::size_t a, double bench::Sample::*field) {
        std::vector<double> values;
        for (const bench::Sample& sample : samples[a]) {
            values.push_back(sample.*field);
        }
        return bench::Median(values);
    };
    auto peakMB = [&](std::size_t a) {
        long peak = 0;
        for (const bench::Sample& sample : samples[a]) {
            peak = std::max(peak, sample.peakKB);
        }
        return static_cast<double>(peak) / 1024;
    };
    const std::size_t zipIndex = fixed + 2;
    std::printf("  %-10s %9s %9s %9s %9s %10s %9s\n", "processors", "run s", "run/zip9", "run/7zz",
                "7zz/zip9", "run cpu s", "peak MB");
    for (std::size_t i = 0; i < cores.size(); ++i) {
        std::printf("  %-10zu %9.3f %9.2f %9.2f %9.2f %10.3f %9.1f\n", cores[i].size(),
                    median(2 * i, &bench::Sample::seconds), ratio(2 * i, zipIndex),
                    ratio(2 * i, 2 * i + 1), ratio(2 * i + 1, zipIndex),
                    median(2 * i, &bench::Sample::cpuSeconds), peakMB(2 * i));
    }
    std::printf("  %-10s %9.3f %9.2f %9s %9s %10.3f %9.1f\n", "without",
                median(fixed, &bench::Sample::seconds), ratio(fixed, zipIndex), "", "",
                median(fixed, &bench::Sample::cpuSeconds), peakMB(fixed));
    auto size = [](const fs::path& p) {
        return static_cast<double>(fs::exists(p) ? fs::file_size(p) : 0) / 1e6;
    };
    std::printf(
        "  archive sizes: run %.2f MB, without workers %.2f MB, writer %.2f MB, zip -9 %.2f "
        "MB, bsdtar %.2f MB, 7zz %.2f MB\n",
        size(ours), size(single), size(writer), size(zip), size(tar), size(sevenZips.front()));
    if (!against.empty()) {
        std::printf("  archive sizes (against): run %.2f MB, writer %.2f MB\n",
                    size(scratch.Path() / "against-run.zip"),
                    size(scratch.Path() / "against-writer.zip"));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    InstallProgramResources(); // the progress dialog's template and texts, as the program does
    if (bench::HasOption(argc, argv, "child")) {
        return RunChild(argc, argv);
    }
    int rounds = bench::IntOption(argc, argv, "rounds", 5);
    std::string profile = bench::TextOption(argc, argv, "profile", "");
    std::string names = bench::TextOption(argc, argv, "trees", "");
    std::vector<int> usable = bench::UsableCpus();
    std::vector<std::vector<int>> cores =
        CoreLists(bench::TextOption(argc, argv, "cores", "all"), usable);
    if (profile.empty()) {
        std::printf("pack_bench: %zu processors usable (%ld in the machine), measured on",
                    usable.size(), sysconf(_SC_NPROCESSORS_CONF));
        for (const std::vector<int>& cpus : cores) {
            std::printf(" %zu", cpus.size());
        }
        std::printf("\n");
    }
    for (const Tree& tree : kTrees) {
        if (names.empty() ? tree.byDefault
                          : ("," + names + ",").find("," + tree.name + ",") != std::string::npos) {
            Measure(tree, rounds, profile, bench::TextOption(argc, argv, "keep", ""),
                    bench::TextOption(argc, argv, "against", ""), cores,
                    bench::IntOption(argc, argv, "workers", PackingRun::DefaultWorkers()));
            if (!profile.empty()) {
                break;
            }
        }
    }
    return 0;
}
