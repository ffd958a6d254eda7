#pragma once

#include <string>

namespace test {

// The text of a hive fixture; .gz files are unpacked.
std::string ReadFixture(const std::string& name);

} // namespace test
