/*
 * Creates an empty, uniquely named file and deletes it by path when its owner ends. The path
 * string is the whole ownership record: empty means there is nothing to delete, so a move empties
 * its source and Remove() does nothing the second time.
 */
#include "core/foundation/TempFile.h"

#include "core/foundation/FileFunctions.h"
#include "core/foundation/FileHandle.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <utility>

CTempFile::CTempFile(const std::string& prefix, const std::string& suffix) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        folder = "/tmp";
    }
    std::string pattern = JoinPath(folder.string(), prefix + "XXXXXX" + suffix);
    // mkostemps takes the suffix length as an int, hence the second test. Returning here leaves
    // m_path empty, which IsValid() reports as failure.
    if (pattern.size() >= PATH_MAX || suffix.size() > INT_MAX) {
        return;
    }
    // Only the name is kept: the file's users open it by its path.
    const CFileHandle file(mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC));
    if (file.IsValid()) {
        m_path = std::move(pattern);
    }
}

CTempFile::~CTempFile() {
    Remove();
}

CTempFile::CTempFile(CTempFile&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}

CTempFile& CTempFile::operator=(CTempFile&& other) noexcept {
    if (this != &other) {
        Remove();
        m_path = std::exchange(other.m_path, {});
    }
    return *this;
}

void CTempFile::Remove() {
    if (!m_path.empty()) {
        unlink(m_path.c_str());
        m_path.clear();
    }
}
