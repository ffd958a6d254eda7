#pragma once

// Host programs for the Linux suites: the readers we did not write, mounts and file system tools.

#include <filesystem>
#include <string>

namespace test {

// A path as one word of a shell command (in single quotes; our test paths hold none).
std::string ShellQuoted(const std::filesystem::path& path);

// Runs a command; its exit status, and its output in `output`.
int RunCommand(const std::string& command, std::string* output = nullptr);

} // namespace test
