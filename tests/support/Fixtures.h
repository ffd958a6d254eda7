#pragma once

#include <cstddef>
#include <string>

namespace test {

// The text of a hive fixture; .gz files are unpacked.
std::string ReadFixture(const std::string& name);

// Bytes that deflate cannot make smaller, the same for every call of one size.
std::string Noise(std::size_t size);

} // namespace test
