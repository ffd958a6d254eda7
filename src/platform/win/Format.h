#pragma once

// printf-style formatting of the program's texts, as the framework's Unicode formatting
// reads a format: %s takes a wide string, %i and %d an int, %u an unsigned, %f a double,
// with the usual flags, width and precision; %% is a percent sign.

#include <initializer_list>
#include <string>
#include <variant>

namespace win {

using FormatArg = std::variant<int, unsigned, double, std::wstring>;

std::wstring FormatString(const std::wstring& format, std::initializer_list<FormatArg> args);

} // namespace win
