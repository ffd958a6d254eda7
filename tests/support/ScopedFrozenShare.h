#pragma once

#include <filesystem>

namespace test {

// A share that has stopped answering: a FUSE pass-through of `source` at `folder`
// (tests/e2e/slowfs.py) that answers no operation until Thaw, as a network share whose server
// went away. Mounted() is false without the right to mount FUSE.
class ScopedFrozenShare {
public:
    ScopedFrozenShare(const std::filesystem::path& source, const std::filesystem::path& folder);
    ~ScopedFrozenShare();
    ScopedFrozenShare(const ScopedFrozenShare&) = delete;
    ScopedFrozenShare& operator=(const ScopedFrozenShare&) = delete;
    bool Mounted() const { return m_bMounted; }
    // From now on the share answers every operation again.
    void Thaw();

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_flag;
    bool m_bMounted = false;
};

} // namespace test
