#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

ScratchDir::ScratchDir(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void MakePrefix(const fs::path& root, const fs::path& driveD) {
    fs::create_directories(root / "prefix" / "dosdevices");
    fs::create_directory_symlink(driveD, root / "prefix" / "dosdevices" / "d:");
    setenv("WINEPREFIX", (root / "prefix").c_str(), 1);
}

namespace {

double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

Run MeasureInChild(const std::function<void()>& work, int repeats) {
    Run best{1e30, 0, 0};
    for (int i = 0; i < repeats; ++i) {
        sync(); // no write-back of earlier data inside the measured time
        auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            work();
            std::fflush(nullptr);
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best.seconds) {
            best = {seconds, usage.ru_maxrss, CpuSeconds(usage)};
        }
    }
    return best;
}

Run MeasureCommand(const std::string& command, int repeats) {
    Run best{1e30, 0, 0};
    for (int i = 0; i < repeats; ++i) {
        sync(); // no write-back of earlier data inside the measured time
        rusage before{};
        getrusage(RUSAGE_CHILDREN, &before);
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage after{};
        getrusage(RUSAGE_CHILDREN, &after);
        if (seconds < best.seconds) {
            best = {seconds, after.ru_maxrss, CpuSeconds(after) - CpuSeconds(before)};
        }
    }
    return best;
}

} // namespace bench
