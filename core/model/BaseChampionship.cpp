/*
 * Stores a championship in a binary buffer as its id and three texts, and reads the texts back
 * through locals that are moved into the members only after the whole read succeeded.
 */
#include "core/model/BaseChampionship.h"

#include "core/foundation/VxBuffer.h"

#include <utility>

CBaseChampionship::~CBaseChampionship() = default;

void CBaseChampionship::Exchange(CParameters&, bool, int) {}

void CBaseChampionship::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutUInt32(m_id).PutString(m_definition).PutString(m_text2).PutString(m_text3);
        return;
    }
    std::string definition;
    std::string text2;
    std::string text3;
    buffer.GetString(definition).GetString(text2).GetString(text3);
    if (!buffer.Failed()) {
        m_definition = std::move(definition);
        m_text2 = std::move(text2);
        m_text3 = std::move(text3);
    }
}
