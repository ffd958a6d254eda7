/*
 * Lowers the effective capabilities that let root pass file permission checks, and restores the
 * saved ones when the object ends.
 */
#include "Permissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test {

namespace {

// Version 3 splits each capability set into two 32-bit words, hence the array of two. The 0 in the
// header means the calling thread.
bool GetCaps(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool SetCaps(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ScopedFilePermissions::ScopedFilePermissions() {
    __user_cap_data_struct data[2] = {};
    if (!GetCaps(data)) {
        return;
    }
    m_savedEffective[0] = data[0].effective;
    m_savedEffective[1] = data[1].effective;
    // The permitted set stays untouched, which is what allows the destructor to raise these bits
    // again.
    data[0].effective &=
        ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    m_bChanged = SetCaps(data);
}

ScopedFilePermissions::~ScopedFilePermissions() {
    __user_cap_data_struct data[2] = {};
    if (m_bChanged && GetCaps(data)) {
        data[0].effective = m_savedEffective[0];
        data[1].effective = m_savedEffective[1];
        SetCaps(data);
    }
}

} // namespace test
