#pragma once

#include <filesystem>
#include <string>

// Whole files as the tests write and read them, byte for byte.

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Writes the bytes as the whole file, making its folder first when it is missing.
void WriteFile(const std::filesystem::path& path, const std::string& content);
