/*
 * Expands a printf-style wide format by scanning it once. Plain text is copied, and each directive
 * takes the next argument from the list. Numbers go through the C library's snprintf as narrow
 * text and come back widened, while strings are appended directly. An argument of the wrong type,
 * or one that is absent, yields zero or empty text instead of undefined behaviour.
 */
#include "platform/win/Format.h"

#include "platform/win/NumberLocale.h"
#include "platform/win/Text.h"

#include <cstdio>
#include <vector>

namespace win {

namespace {

template <typename T>
std::wstring PrintNumber(const std::string& directive, T value) {
    // Has to outlive both snprintf calls, so that 1.5 prints with a point under any process
    // locale.
    [[maybe_unused]] CNumberLocaleScope cLocale;
    char buffer[512];
    int n = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
    if (n < 0) {
        return {};
    }
    // snprintf returns the length without the NUL, so 511 characters still fit the buffer and 512
    // need the second pass.
    if (static_cast<std::size_t>(n) < sizeof buffer) {
        return Utf8ToWide(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    std::vector<char> large(static_cast<std::size_t>(n) + 1);
    std::snprintf(large.data(), large.size(), directive.c_str(), value);
    return Utf8ToWide(std::string_view(large.data(), static_cast<std::size_t>(n)));
}

} // namespace

std::wstring FormatString(const std::wstring& format, std::initializer_list<FormatArg> args) {
    std::wstring out;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%') {
            out.push_back(format[i]);
            continue;
        }
        std::size_t j = i + 1;
        std::string directive = "%";
        while (j < format.size() &&
               std::wstring_view(L"-+ #0123456789.").find(format[j]) != std::wstring_view::npos) {
            directive.push_back(static_cast<char>(format[j]));
            ++j;
        }
        // The format ends inside a directive: "50%" keeps its percent sign as text.
        if (j >= format.size()) {
            out.append(format, i, std::wstring::npos);
            break;
        }
        wchar_t conversion = format[j];
        if (conversion == L'%') {
            out.push_back(L'%');
            i = j;
            continue;
        }
        // Past the last argument a default FormatArg stands in, which holds the int 0.
        FormatArg arg = next != args.end() ? *next++ : FormatArg{};
        switch (conversion) {
        case L's': {
            const auto* text = std::get_if<std::wstring>(&arg);
            out += text ? *text : std::wstring();
            break;
        }
        case L'i':
        case L'd':
            // An unsigned argument is reinterpreted, so 4294967295 prints as -1.
            out +=
                PrintNumber(directive + "d", std::holds_alternative<int>(arg) ? std::get<int>(arg)
                                             : std::holds_alternative<unsigned>(arg)
                                                 ? static_cast<int>(std::get<unsigned>(arg))
                                                 : 0);
            break;
        case L'u':
            out += PrintNumber(directive + "u", std::holds_alternative<unsigned>(arg)
                                                    ? std::get<unsigned>(arg)
                                                : std::holds_alternative<int>(arg)
                                                    ? static_cast<unsigned>(std::get<int>(arg))
                                                    : 0u);
            break;
        case L'f':
            out += PrintNumber(directive + "f",
                               std::holds_alternative<double>(arg) ? std::get<double>(arg) : 0.0);
            break;
        default:
            // An unknown conversion is copied as written, from the percent sign through its
            // letter.
            out.append(format, i, j - i + 1);
            break;
        }
        i = j;
    }
    return out;
}

} // namespace win
