/*
 * Turns the translation table into a pick list and forwards a pick that changes something.
 */
#include "console/app/LanguageChoice.h"

#include "core/foundation/Languages.h"
#include "core/kernel/KernelObserver.h"

#include <algorithm>

std::vector<LanguageChoice::Entry> LanguageChoice::Entries(const CLanguages& languages) {
    std::vector<Entry> entries;
    for (const auto& language : languages.GetLanguageList()) {
        // Compares with the entries kept so far: if languages 1 and 4 share a name, only 1 is
        // listed and 4 cannot be picked.
        const bool listed = std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
            return entry.name == language->GetName();
        });
        if (!listed)
            entries.push_back({language->GetNumber(), language->GetName()});
    }
    return entries;
}

bool LanguageChoice::Apply(int chosen, int current, CKernelObserver& kernel) {
    if (chosen == current)
        return false;
    kernel.SelectLanguage(static_cast<uint32_t>(chosen));
    return true;
}
