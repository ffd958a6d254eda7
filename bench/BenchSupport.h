#pragma once

// Helpers of the benchmarks: a scratch prefix, timing and peak memory of a child process.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace bench {

namespace fs = std::filesystem;

// A fresh folder below $TMPDIR (or /tmp), removed with the object.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// A prefix in `root` whose drive D: is `driveD`; sets WINEPREFIX.
void MakePrefix(const fs::path& root, const fs::path& driveD);

struct Run {
    double seconds;    // wall time
    long peakKB;       // maximum resident set of the child
    double cpuSeconds; // user and system time
};

// Runs `work` in a forked child, `repeats` times, each after sync(); the fastest run and its
// peak memory.
Run MeasureInChild(const std::function<void()>& work, int repeats);

// Runs a shell command `repeats` times, each after sync(); the fastest wall time.
Run MeasureCommand(const std::string& command, int repeats);

} // namespace bench
