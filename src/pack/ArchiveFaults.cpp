#include "pack/ArchiveFaults.h"

namespace {

ArchiveFaults* g_pInstalled = nullptr; // set and restored by Scope alone

} // namespace

ArchiveFaults::Scope::Scope(ArchiveFaults& faults) : m_pPrevious(g_pInstalled) {
    g_pInstalled = &faults;
}

ArchiveFaults::Scope::~Scope() {
    g_pInstalled = m_pPrevious;
}

ArchiveFaults* ArchiveFaults::Installed() {
    return g_pInstalled;
}
