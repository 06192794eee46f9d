#pragma once

#include "core/comm/ResultManagerPayloads.h"

#include <cstdint>
#include <string>

class CBaseCompetitor;

// One passing row of a lap view: a transponder, photocell or manual passing, or a flag the
// operator added, as the result manager keeps it, with the competitor it belongs to (looked up
// in the run's competitors) or the text shown in place of a competitor's name. A view holds a
// million of them for a long run: the text is worked out from the fields when it is asked for
// instead of being held by every row.
class CRMLapViewRow {
public:
    // Row kinds (flags bits 2-4).
    static constexpr uint32_t kKindTransponder = 0;
    static constexpr uint32_t kKindPhotocell = 1;
    static constexpr uint32_t kKindPhotocell2 = 2;
    static constexpr uint32_t kKindManual = 3;
    static constexpr uint32_t kKindFlag = 4;
    static constexpr uint32_t kKindCameraPhotocell = 6;

    static constexpr uint32_t kFlagDeleted = 0x1;
    static constexpr uint32_t kFlagInvalid = 0x2;
    static constexpr uint32_t kKindShift = 2;
    static constexpr uint32_t kKindMask = 0x7 << kKindShift;
    static constexpr uint32_t kFlagValidated = 0x40;
    static constexpr uint32_t kFlagAssigned = 0x800;
    static constexpr uint32_t kColourShift = 16;
    static constexpr uint32_t kEventShift = 19;
    // A flag event with this bit has no text.
    static constexpr uint32_t kFlagNoText = 0x200000;
    static constexpr uint32_t kNoTransponder = 0xFFFFFFFF;

    CRMLapViewRow() = default;
    explicit CRMLapViewRow(const RMLapRow& fields) : m_fields(fields) {}

    // The wire fields; readers replace them, the competitor and text are set apart.
    const RMLapRow& GetFields() const { return m_fields; }
    RMLapRow& GetFields() { return m_fields; }

    uint32_t GetId() const { return m_fields.rowId; }
    uint32_t GetFlags() const { return m_fields.flags; }
    int32_t GetCompetitorId() const { return m_fields.competitorId; }
    int64_t GetPassingTime() const { return m_fields.passingTime; }
    bool HasPassingTime() const { return m_fields.passingTime != RMLapRow::kNoTime; }
    uint32_t GetKind() const { return (m_fields.flags & kKindMask) >> kKindShift; }
    // The low 29 bits of the transponder; 0xFFFFFFFF (none) stays.
    uint32_t GetTransponderNumber() const { return Number(m_fields.transponder); }
    uint32_t GetSecondTransponderNumber() const { return Number(m_fields.secondTransponder); }
    // The competitor's number text; "??" without a competitor or a number.
    std::string GetCompetitorNumber() const;
    // The competitor's name for the row's driver (255 its own name), else the row's text.
    std::string GetName() const;
    // The text shown without a competitor: a flag's label, a transponder row's code, the label
    // of an unassigned photocell or manual passing; empty for a row that names a competitor.
    std::string GetText() const;
    bool IsManual() const { return GetKind() == kKindManual; }
    bool IsPhotocell() const;
    bool IsFlag() const { return GetKind() == kKindFlag; }
    // True without a competitor or when the competitor's registration text is empty.
    bool LacksRegistration() const;

    void SetDeleted(bool deleted) { SetBit(kFlagDeleted, deleted); }
    void SetInvalid(bool invalid) { SetBit(kFlagInvalid, invalid); }
    // A deleted row is never validated.
    void SetValidated(bool validated);
    void SetAssigned(bool assigned) { SetBit(kFlagAssigned, assigned); }
    // A manual passing, invalid until the result manager takes it.
    void MakeManual();
    void MakeFlag();
    void SetFlag(uint32_t colour, uint32_t event);
    void SetCompetitor(CBaseCompetitor* competitor) { m_competitor = competitor; }
    CBaseCompetitor* GetCompetitor() const { return m_competitor; }

    // The language key of a flag row's text, or null when its flag has none.
    static const char* FlagTextKey(uint32_t flags);
    // The language key of the text of a row without a competitor, or null (transponder rows
    // show the transponder's code instead).
    static const char* UnassignedTextKey(uint32_t kind);

private:
    static uint32_t Number(uint32_t transponder) {
        return transponder == kNoTransponder ? kNoTransponder : transponder & 0x1FFFFFFF;
    }
    void SetBit(uint32_t bit, bool on) {
        m_fields.flags = on ? (m_fields.flags | bit) : (m_fields.flags & ~bit);
    }
    void SetKind(uint32_t kind) {
        m_fields.flags = (m_fields.flags & ~kKindMask) | (kind << kKindShift);
    }

    RMLapRow m_fields;
    CBaseCompetitor* m_competitor = nullptr;  // of the run's competitors, not owned

    friend class CRMLapView;
    // Whether the row is in its view's sorted list.
    bool m_sorted = false;
    // Named by the update list being read; false outside of its reading.
    bool m_named = false;
};
// A long run's view holds a million rows.
static_assert(sizeof(CRMLapViewRow) <= 112);
