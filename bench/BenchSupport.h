#pragma once

// Helpers of the benchmarks: a scratch prefix, one measured run of a child process, and a
// comparison of contenders run in turns so that a noisy machine slows each of them alike.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

// A file of `bytes` bytes written in one go.
void WriteFile(const fs::path& path, const std::string& bytes);

struct Sample {
    double seconds = 0;    // wall time
    double cpuSeconds = 0; // user and system time of the process and its children
    long peakKB = 0;       // largest resident set of the process or one of its children
};

// One run of a program, measured by GNU time in a process of its own (a forked copy of this
// one would count this process's memory as the child's), after sync() so that no write-back
// of earlier data falls into the measured time. `folder`, when given, is its working folder.
// A program of this benchmark (`selfTimed`) times its work itself with TimeWork; its peak
// memory is still the process's.
// `cpus`, when given, are the processors it may run on (its children too).
Sample RunCommand(const std::vector<std::string>& arguments, const fs::path& folder = {},
                  bool selfTimed = false, const std::vector<int>& cpus = {});

// The processors this process may run on, in order.
std::vector<int> UsableCpus();

// In a benchmark's own child: runs `work` and, when the parent asks for it, hands on its wall
// and CPU time, so that the start of the process (loading libraries; for the packing run the
// application object, which the program has long made when Start is pressed) is not counted.
void TimeWork(const std::function<void()>& work);

// The processor time of the calling thread so far.
double ThreadCpuSeconds();

// This benchmark's own program, to run a part of it as a command.
std::string SelfPath();

struct Contender {
    std::string name;
    std::function<Sample()> run;
};

// Runs every contender once per round, `rounds` rounds, the order rotating from round to
// round, and prints for each its median wall time, range, median CPU time and peak memory,
// and for each after the first the median and range of the first one's per-round ratio to it.
// Returns the samples, per contender and round.
std::vector<std::vector<Sample>> Compare(const std::string& title,
                                         const std::vector<Contender>& contenders, int rounds);

// The median of values (0 for none).
double Median(std::vector<double> values);

// The value of "--name N" in the arguments, or `fallback`.
int IntOption(int argc, char** argv, const std::string& name, int fallback);
// Whether "--name" is among the arguments.
bool HasOption(int argc, char** argv, const std::string& name);
// The value of "--name TEXT", or `fallback`.
std::string TextOption(int argc, char** argv, const std::string& name, const std::string& fallback);

} // namespace bench
