#pragma once

#include "core/foundation/Languages.h"

#include <string>

// FormatText of the process's language table, or the key itself while no table is installed
// (tools and tests that run without one), so a message is never empty.
template <typename... Args>
std::string CurrentFormat(const std::string& key, const Args&... args) {
    const CLanguages* languages = CLanguages::Current();
    return languages == nullptr ? key : languages->FormatText(key, args...);
}
