#include "core/model/BaseCompetitorContainer.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/BaseCompetitor.h"

#include <vector>

namespace {

constexpr uint32_t kUnsetCode = 0xFFFFFFFF;

}  // namespace

CBaseCompetitorContainer::CBaseCompetitorContainer() = default;

CBaseCompetitorContainer::~CBaseCompetitorContainer() {
    for (CBaseCompetitor* c = m_competitors.GetFirst(); c != nullptr; c = m_competitors.GetNext()) {
        delete c;
    }
    m_competitors.RemoveAll();
}

CBaseCompetitor* CBaseCompetitorContainer::FindByRegistration(const std::string& registration) {
    for (CBaseCompetitor* c = m_competitors.GetFirst(); c != nullptr; c = m_competitors.GetNext()) {
        if (c->GetRegistration() == registration) {
            return c;
        }
    }
    return nullptr;
}

CBaseCompetitor* CBaseCompetitorContainer::FindByTransponder(uint32_t number) const {
    if (number == 0 || number == kUnsetCode) {
        return nullptr;
    }
    const auto it = m_transponderIndex.find(number);
    return it == m_transponderIndex.end() ? nullptr : it->second;
}

bool CBaseCompetitorContainer::IndexTransponders(CBaseCompetitor* competitor) {
    bool entered = false;
    const std::vector<uint32_t>& codes = competitor->GetTransponders();
    for (size_t i = 0; i < codes.size(); ++i) {
        const uint32_t number = competitor->GetTransponderAt(i);
        if (codes[i] == kUnsetCode || number == 0) {
            continue;
        }
        m_transponderIndex[number] = competitor;
        entered = true;
    }
    return entered;
}

void CBaseCompetitorContainer::RebuildTransponderIndex() {
    m_transponderIndex.clear();
    for (CBaseCompetitor* c = m_competitors.GetFirst(); c != nullptr; c = m_competitors.GetNext()) {
        IndexTransponders(c);
    }
}

void CBaseCompetitorContainer::WriteCompetitors(CVxBuffer& buffer) {
    buffer.PutInt32(static_cast<int32_t>(m_competitors.GetCount()));
    for (CBaseCompetitor* c = m_competitors.GetFirst(); c != nullptr; c = m_competitors.GetNext()) {
        c->Serialize(buffer, false);
    }
}
