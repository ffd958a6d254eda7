#pragma once

// What the C library prints while an object of this class lives comes out in the C locale: a
// point as the decimal separator and no grouping, whatever locale the process runs in. Each
// host's half defines it.

namespace win {

class CNumberLocaleScope {
public:
    CNumberLocaleScope();
    ~CNumberLocaleScope();
    CNumberLocaleScope(const CNumberLocaleScope&) = delete;
    CNumberLocaleScope& operator=(const CNumberLocaleScope&) = delete;

private:
    void* m_previous = nullptr; // the thread's locale before, where the host has one
};

} // namespace win
