#include "platform/win/StandInName.h"

namespace win {

namespace {

constexpr std::string_view kPrefix = ".~";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kDigits = 16;
constexpr std::string_view kHexDigits = "0123456789abcdef";

template <class Char>
bool IsStandInNameOf(std::basic_string_view<Char> path) {
    const std::size_t slash = path.find_last_of(static_cast<Char>('/'));
    const std::size_t backslash = path.find_last_of(static_cast<Char>('\\'));
    std::size_t start = 0;
    for (std::size_t separator : {slash, backslash}) {
        if (separator != std::basic_string_view<Char>::npos && separator + 1 > start) {
            start = separator + 1;
        }
    }
    const std::basic_string_view<Char> name = path.substr(start);
    // 2 + 16 + 4 = 22 characters; with the length fixed, no index below can run past the suffix.
    if (name.size() != kPrefix.size() + kDigits + kSuffix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const Char c = name[i];
        // The test against 0x80 precedes the narrowing, which would otherwise turn a wide U+0130
        // into the digit 0.
        const bool fits =
            i < kPrefix.size() ? c == static_cast<Char>(kPrefix[i])
            : i < kPrefix.size() + kDigits
                ? c < 0x80 && kHexDigits.find(static_cast<char>(c)) != std::string_view::npos
                : c == static_cast<Char>(kSuffix[i - kPrefix.size() - kDigits]);
        if (!fits) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string StandInName(const std::array<unsigned char, 8>& random) {
    std::string name(kPrefix);
    for (unsigned char b : random) {
        name += kHexDigits[b >> 4];
        name += kHexDigits[b & 0xF];
    }
    return name.append(kSuffix);
}

bool IsStandInName(std::string_view path) {
    return IsStandInNameOf(path);
}

bool IsStandInName(std::wstring_view path) {
    return IsStandInNameOf(path);
}

} // namespace win
