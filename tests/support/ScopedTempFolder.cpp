/*
 * Saves TMPDIR, points it at the member folder and restores it on destruction. The folder member
 * is built before the constructor's body and destroyed after the destructor's, so TMPDIR doesn't
 * name it before it exists or after it has gone.
 */
#include "tests/support/ScopedTempFolder.h"

#include <cstdlib>

ScopedTempFolder::ScopedTempFolder() {
    if (const char* old = std::getenv("TMPDIR")) {
        // Copied, because the setenv below may invalidate the pointer getenv gave.
        m_saved = old;
    }
    setenv("TMPDIR", m_folder.Path().c_str(), 1);
}

ScopedTempFolder::~ScopedTempFolder() {
    // A variable that was unset is removed again, not left empty.
    if (m_saved) {
        setenv("TMPDIR", m_saved->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

size_t ScopedTempFolder::CountEntries(const std::string& suffix) const {
    size_t count = 0;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(Path())) {
        const std::string name = entry.path().filename().string();
        // The length test keeps the subtraction from wrapping: "a" against ".tmp" would give 1 -
        // 4.
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            ++count;
        }
    }
    return count;
}
