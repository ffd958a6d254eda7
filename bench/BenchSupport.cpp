/*
 * Runs programs as child processes and turns their wall time, CPU time and peak memory into
 * samples that Compare prints side by side. RunCommand starts a child under GNU time and reads the
 * figures back from a report file. For a self-timed child it also passes the name of a second file
 * in an environment variable, and TimeWork in that child writes its own times there. The remaining
 * functions prepare scratch folders, the drive mapping that children inherit through the
 * environment, and command-line options.
 */
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

ScratchDir::ScratchDir(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern must be writable and afterwards holds the real
    // folder name.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void MakePrefix(const fs::path& root, const fs::path& driveD) {
    fs::create_directories(root / "prefix" / "dosdevices");
    fs::create_directory_symlink(driveD, root / "prefix" / "dosdevices" / "d:");
    setenv("WINEPREFIX", (root / "prefix").c_str(), 1);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A short write counts as a failure too; an empty file passes, since 0 bytes written equals
    // the size 0.
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    close(fd);
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count the two middle
// values are averaged: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<int> UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    // If the call fails the list stays empty, which RunCommand takes as no restriction.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                cpus.push_back(cpu);
            }
        }
    }
    return cpus;
}

namespace {

// Set by RunCommand and read by TimeWork. Another build's benchmark must use the same name for its
// times to arrive.
constexpr const char* kTimesVariable = "TARVOK_BENCH_TIMES";

// User and system time of all threads of this process, without its child processes.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

void TimeWork(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    double cpu = CpuSeconds();
    work();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = CpuSeconds() - cpu;
    if (const char* path = std::getenv(kTimesVariable)) {
        if (FILE* times = std::fopen(path, "w")) {
            std::fprintf(times, "%.6f %.6f\n", seconds, cpu);
            std::fclose(times);
        }
    }
}

Sample RunCommand(const std::vector<std::string>& arguments, const fs::path& folder, bool selfTimed,
                  const std::vector<int>& cpus) {
    // Both names are fixed before the fork and carry the parent's process id, so benchmarks
    // running at once do not share a report.
    static const fs::path report =
        fs::temp_directory_path() / ("tarvok-bench-time-" + std::to_string(getpid()));
    static const fs::path selfReport = report.string() + "-self";
    std::vector<std::string> command = {"/usr/bin/time", "-f", "%U %S %M", "-o",
                                        report.string(), "--"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The pointers refer into the strings of command, which must not change from here until execv.
    std::vector<char*> argv;
    for (std::string& argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    sync();
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!folder.empty() && chdir(folder.c_str()) != 0) {
            // _exit leaves the stdio buffers copied from the parent unflushed, so pending output
            // is not printed twice. Status 127 shows up below as a failed run.
            _exit(127);
        }
        if (selfTimed) {
            // Set after the fork, so the parent's environment stays clear and later children that
            // are not self-timed do not see it.
            setenv(kTimesVariable, selfReport.c_str(), 1);
        }
        if (!cpus.empty()) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int cpu : cpus) {
                CPU_SET(cpu, &set);
            }
            // The processor set survives execv and is inherited by the processes started from
            // there.
            if (sched_setaffinity(0, sizeof set, &set) != 0) {
                _exit(127);
            }
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Sample sample;
    sample.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double user = 0;
    double system = 0;
    if (FILE* times = std::fopen(report.c_str(), "r")) {
        if (std::fscanf(times, "%lf %lf %ld", &user, &system, &sample.peakKB) != 3) {
            sample.peakKB = 0;
        }
        std::fclose(times);
    }
    sample.cpuSeconds = user + system;
    // Removed after reading, so that a later run which writes no report cannot pick up these
    // figures.
    std::remove(report.c_str());
    if (selfTimed) {
        FILE* times = std::fopen(selfReport.c_str(), "r");
        if (times == nullptr ||
            std::fscanf(times, "%lf %lf", &sample.seconds, &sample.cpuSeconds) != 2) {
            std::fprintf(stderr, "no times from %s\n", arguments.front().c_str());
        }
        if (times != nullptr) {
            std::fclose(times);
        }
        std::remove(selfReport.c_str());
    }
    // A failed run is reported but still yields a sample, so contenders keep one sample per round,
    // as Compare's indexing by round needs.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", arguments.front().c_str());
    }
    return sample;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string SelfPath() {
    // Resolved here because in a child the same link would name the child's own program.
    return fs::read_symlink("/proc/self/exe").string();
}

std::vector<std::vector<Sample>> Compare(const std::string& title,
                                         const std::vector<Contender>& contenders, int rounds) {
    std::size_t n = contenders.size();
    std::vector<std::vector<Sample>> samples(n);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < n; ++i) {
            // With three contenders, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0. Samples are
            // stored by contender, so index r is still round r.
            std::size_t which = (i + static_cast<std::size_t>(round)) % n;
            samples[which].push_back(contenders[which].run());
        }
    }
    std::printf("%s (%d rounds, contenders in turn)\n", title.c_str(), rounds);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<double> wall;
        std::vector<double> cpu;
        long peak = 0;
        for (const Sample& s : samples[i]) {
            wall.push_back(s.seconds);
            cpu.push_back(s.cpuSeconds);
            peak = std::max(peak, s.peakKB);
        }
        std::printf("  %-22s wall %7.3f s (%.3f-%.3f)  cpu %7.3f s  peak %7.1f MB",
                    contenders[i].name.c_str(), Median(wall),
                    *std::min_element(wall.begin(), wall.end()),
                    *std::max_element(wall.begin(), wall.end()), Median(cpu),
                    static_cast<double>(peak) / 1024);
        if (i > 0) {
            std::vector<double> ratios;
            for (int round = 0; round < rounds; ++round) {
                // Pairs runs of the same round, so a slow spell affects both sides. If the first
                // took 4 s and this one 2 s, the ratio is 2.00: above 1 means this one was faster.
                ratios.push_back(samples[0][static_cast<std::size_t>(round)].seconds /
                                 samples[i][static_cast<std::size_t>(round)].seconds);
            }
            std::printf("  %s/this %.2f (%.2f-%.2f)", contenders[0].name.c_str(), Median(ratios),
                        *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()));
        }
        std::printf("\n");
    }
    std::fflush(stdout);
    return samples;
}

int IntOption(int argc, char** argv, const std::string& name, int fallback) {
    std::string text = TextOption(argc, argv, name, "");
    // Text that does not start with a number gives 0, not the fallback.
    return text.empty() ? fallback : std::atoi(text.c_str());
}

bool HasOption(int argc, char** argv, const std::string& name) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == "--" + name) {
            return true;
        }
    }
    return false;
}

std::string TextOption(int argc, char** argv, const std::string& name,
                       const std::string& fallback) {
    // Stops one short of the end, so an option without a value after it gives the fallback. The
    // first match wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] == "--" + name) {
            return argv[i + 1];
        }
    }
    return fallback;
}

} // namespace bench
