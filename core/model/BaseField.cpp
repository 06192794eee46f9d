/*
 * Reads and writes a field definition and its choices in the buffer form. A read fills a separate
 * object and takes it over once the buffer has held everything.
 */
#include "core/model/BaseField.h"

#include "core/foundation/VxBuffer.h"

#include <utility>

CBaseField::~CBaseField() = default;

void CBaseField::Exchange(CParameters&, bool, int) {}

void CBaseField::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        buffer.PutString(m_name).PutString(m_caption).PutInt32(m_size1).PutUInt8(m_size2);
        buffer.PutUInt8(m_choice).PutInt32(m_reserved).PutUInt8(m_flags);
        buffer.PutInt32(static_cast<int32_t>(m_choices.size()));
        for (const std::string& choice : m_choices) {
            buffer.PutString(choice);
        }
        return;
    }
    CBaseField scratch;
    buffer.GetString(scratch.m_name).GetString(scratch.m_caption).GetInt32(scratch.m_size1);
    buffer.GetUInt8(scratch.m_size2).GetUInt8(scratch.m_choice).GetInt32(scratch.m_reserved);
    buffer.GetUInt8(scratch.m_flags);
    // Stays 0 if the count cannot be read; a zero or negative count skips the loop and gives an
    // empty choice list.
    int32_t count = 0;
    buffer.GetInt32(count);
    // Nothing is reserved for the announced count: a corrupt count ends at the first text that
    // is not there.
    for (int32_t i = 0; i < count && !buffer.Failed(); ++i) {
        std::string choice;
        buffer.GetString(choice);
        scratch.m_choices.push_back(std::move(choice));
    }
    if (!buffer.Failed()) {
        // CopyDefinition leaves the flags out, so a read has to take them over itself.
        CopyDefinition(scratch);
        m_flags = scratch.m_flags;
    }
}

// A member added to the buffer form must be copied here too, or reading would drop it.
void CBaseField::CopyDefinition(const CBaseField& field) {
    m_name = field.m_name;
    m_caption = field.m_caption;
    m_size1 = field.m_size1;
    m_size2 = field.m_size2;
    m_choice = field.m_choice;
    m_reserved = field.m_reserved;
    m_choices = field.m_choices;
}
