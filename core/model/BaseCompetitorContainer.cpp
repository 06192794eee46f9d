/*
 * Keeps competitors by id and owns them, with two further indexes that hold plain pointers to
 * them: by transponder number and by registration plus id. Index entries are found through the
 * competitor's current values, so a competitor has to be taken out of an index before its codes,
 * registration or id change and entered again afterwards.
 */
#include "core/model/BaseCompetitorContainer.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/BaseCompetitor.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kUnsetCode = 0xFFFFFFFF;

// Calls `use(number)` for each set transponder number of the competitor.
template <typename Use>
void ForEachNumber(const CBaseCompetitor& competitor, Use use) {
    const std::vector<uint32_t>& codes = competitor.GetTransponders();
    for (size_t i = 0; i < codes.size(); ++i) {
        const uint32_t number = competitor.GetTransponderAt(i);
        // The unset code is compared whole, because its low 29 bits would pass as the number
        // 0x1FFFFFFF. The test for 0 skips the empty places in a code list.
        if (codes[i] != kUnsetCode && number != 0) {
            use(number);
        }
    }
}

}  // namespace

CBaseCompetitorContainer::CBaseCompetitorContainer() = default;

CBaseCompetitorContainer::~CBaseCompetitorContainer() {
    for (CBaseCompetitor* c = m_competitors.GetFirst(); c != nullptr; c = m_competitors.GetNext()) {
        delete c;
    }
    m_competitors.RemoveAll();
}

// The container takes ownership and deletes the competitor in its destructor. The id must be final
// by now, as it is part of two keys.
void CBaseCompetitorContainer::AddCompetitor(CBaseCompetitor* competitor) {
    m_competitors.SetAt(competitor->GetId(), competitor);
    Index(competitor);
}

void CBaseCompetitorContainer::Index(CBaseCompetitor* competitor) {
    IndexTransponders(competitor);
    m_registrationIndex.emplace(RegistrationKey{competitor->GetRegistration(), competitor->GetId()},
                                competitor);
}

void CBaseCompetitorContainer::Unindex(CBaseCompetitor* competitor) {
    UnindexTransponders(competitor);
    UnindexRegistration(competitor);
}

void CBaseCompetitorContainer::UnindexRegistration(CBaseCompetitor* competitor) {
    const auto it = m_registrationIndex.find(
        RegistrationProbe{competitor->GetRegistration(), competitor->GetId()});
    // The pointer is compared so that an entry of another competitor with the same registration
    // and id stays.
    if (it != m_registrationIndex.end() && it->second == competitor) {
        m_registrationIndex.erase(it);
    }
}

CBaseCompetitor* CBaseCompetitorContainer::FindByRegistration(
    const std::string& registration) const {
    // Id 0 is the lowest, so the search lands on the first entry of the registration. If ids 7 and
    // 12 share it, 7 is returned.
    const auto it = m_registrationIndex.lower_bound(RegistrationProbe{registration, 0});
    if (it == m_registrationIndex.end() || it->first.registration != registration) {
        return nullptr;
    }
    return it->second;
}

CBaseCompetitor* CBaseCompetitorContainer::FindByTransponder(uint32_t number) const {
    if (number == 0 || number == kUnsetCode) {
        return nullptr;
    }
    CBaseCompetitor* found = nullptr;
    const auto [first, last] = m_transponderIndex.equal_range(number);
    for (auto it = first; it != last; ++it) {
        // Several competitors may share a number; the highest id wins, so of 4 and 9 it is 9.
        if (found == nullptr || it->second->GetId() > found->GetId()) {
            found = it->second;
        }
    }
    return found;
}

bool CBaseCompetitorContainer::IndexTransponders(CBaseCompetitor* competitor) {
    bool entered = false;
    ForEachNumber(*competitor, [&](uint32_t number) {
        const auto [first, last] = m_transponderIndex.equal_range(number);
        // Keeps one entry per number and competitor when indexing is repeated or two codes differ
        // only in kind. The result tells whether the competitor has any set number, not whether an
        // entry was added.
        if (std::none_of(first, last,
                         [&](const auto& entry) { return entry.second == competitor; })) {
            m_transponderIndex.emplace(number, competitor);
        }
        entered = true;
    });
    return entered;
}

void CBaseCompetitorContainer::UnindexTransponders(CBaseCompetitor* competitor) {
    ForEachNumber(*competitor, [&](uint32_t number) {
        auto [it, last] = m_transponderIndex.equal_range(number);
        while (it != last) {
            // Erasing invalidates the iterator, so the walk goes on from the one that erase
            // returns.
            it = it->second == competitor ? m_transponderIndex.erase(it) : std::next(it);
        }
    });
}

void CBaseCompetitorContainer::RebuildTransponderIndex() {
    m_transponderIndex.clear();
    for (CBaseCompetitor* c = m_competitors.GetFirst(); c != nullptr; c = m_competitors.GetNext()) {
        IndexTransponders(c);
    }
}

void CBaseCompetitorContainer::WriteCompetitors(CVxBuffer& buffer) {
    // The count goes first, since the records after it carry no end mark.
    buffer.PutInt32(static_cast<int32_t>(m_competitors.GetCount()));
    for (CBaseCompetitor* c = m_competitors.GetFirst(); c != nullptr; c = m_competitors.GetNext()) {
        c->Serialize(buffer, false);
    }
}
