#pragma once

#include <filesystem>

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes away. Each test takes its own, so tests run in parallel without sharing files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
