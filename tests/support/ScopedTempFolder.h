#pragma once

#include "tests/support/TempDir.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

// Points the user's temporary folder (TMPDIR) at a fresh folder of its own for its lifetime, so
// that a test sees every file the code under test leaves in the temporary folder; TMPDIR is set
// back as it was when the object goes.
class ScopedTempFolder {
public:
    ScopedTempFolder();
    ~ScopedTempFolder();
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_folder.Path(); }
    // The number of entries in the folder now whose names end with the suffix.
    size_t CountEntries(const std::string& suffix = {}) const;

private:
    TempDir m_folder;
    std::optional<std::string> m_saved;
};
