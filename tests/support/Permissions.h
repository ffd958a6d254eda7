#pragma once

// Lets file permissions apply to a test that runs as root: while the object lives, the process
// gives up the capabilities that override them.
namespace test {

class ScopedFilePermissions {
public:
    ScopedFilePermissions();
    ~ScopedFilePermissions();
    ScopedFilePermissions(const ScopedFilePermissions&) = delete;
    ScopedFilePermissions& operator=(const ScopedFilePermissions&) = delete;

private:
    bool m_bChanged = false;
    unsigned m_savedEffective[2] = {0, 0};
};

} // namespace test
