#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>

namespace test {

// The text of a hive fixture; .gz files are unpacked.
std::string ReadFixture(const std::string& name);

// Bytes that deflate cannot make smaller, the same for every call of one size.
std::string Noise(std::size_t size);

// The bytes of a file; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& file);

// Sets a file's time of last change.
void SetModifiedTime(const std::filesystem::path& file, std::time_t time);

// Writes `bytes` into a file at `offset`, in place, as another program does; false when the file
// cannot be opened for writing or the bytes are not written.
bool OverwriteAt(const std::filesystem::path& file, std::size_t offset, const std::string& bytes);

} // namespace test
