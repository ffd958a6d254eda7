/*
 * Runs shell commands through popen and hands back their exit status and their output, with stderr
 * merged in.
 */
#include "HostCommand.h"

#include <cstdio>
#include <sys/wait.h>

namespace test {

int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        text.append(buffer, n);
    }
    int status = pclose(pipe);
    if (output != nullptr) {
        *output = text;
    }
    // A command ended by a signal has no exit status and gives -1, as a failed popen does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

} // namespace test
