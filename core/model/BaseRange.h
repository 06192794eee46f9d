#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>

// A span of passing ids that belongs to a run. All passings of all runs lie in one passing file;
// a run's ranges say which of them are its own. A range has no parameter form.
class CBaseRange : public CVxObject {
public:
    static constexpr uint32_t kOpen = 0xFFFFFFFF;

    CBaseRange() = default;
    ~CBaseRange() override;
    CBaseRange(const CBaseRange&) = default;
    CBaseRange& operator=(const CBaseRange&) = default;

    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Twelve bytes: first, last, created. A short read leaves the range unchanged.
    void Serialize(CVxBuffer& buffer, bool read) override;

    // True when first <= passingId <= last.
    bool Contains(uint32_t passingId) const;

    uint32_t GetFirst() const { return m_first; }
    void SetFirst(uint32_t first) { m_first = first; }
    // kOpen leaves the range open towards later passings.
    uint32_t GetLast() const { return m_last; }
    void SetLast(uint32_t last) { m_last = last; }
    // The server's clock in whole seconds when it added the range.
    uint32_t GetCreated() const { return m_created; }
    void SetCreated(uint32_t created) { m_created = created; }

private:
    uint32_t m_first = kOpen;
    uint32_t m_last = kOpen;
    uint32_t m_created = 0;
};
