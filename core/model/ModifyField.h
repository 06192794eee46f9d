#pragma once

#include "core/model/BaseField.h"

#include <cstdint>

// A pending change of a field definition, with the list and the position it belongs to.
class CModifyField : public CBaseField {
public:
    // The field lists of the data store.
    static constexpr uint32_t kTrackFields = 0;
    static constexpr uint32_t kEventFields = 1;
    static constexpr uint32_t kRunFields = 2;
    static constexpr uint32_t kCompetitorFields = 3;

    CModifyField() = default;
    ~CModifyField() override;
    CModifyField(const CModifyField&) = default;
    CModifyField& operator=(const CModifyField&) = default;

    // Takes over every field of the definition but the flags, which the caller sets (bit 0)
    // itself; list kind and index stay, the caller sets them too.
    CModifyField& operator=(const CBaseField& field);

    uint32_t GetListKind() const { return m_listKind; }
    void SetListKind(uint32_t listKind) { m_listKind = listKind; }
    // -1 when the definition was not found in its list.
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }

private:
    uint32_t m_listKind = kTrackFields;
    int32_t m_index = -1;
};
