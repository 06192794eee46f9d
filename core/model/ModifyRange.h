#pragma once

#include "core/model/BaseRange.h"

#include <cstdint>

// A pending change of one of a run's ranges.
class CModifyRange : public CBaseRange {
public:
    CModifyRange() = default;
    ~CModifyRange() override;
    CModifyRange(const CModifyRange&) = default;
    CModifyRange& operator=(const CModifyRange&) = default;

    // Takes over first, last and created; the index stays, the caller sets it.
    CModifyRange& operator=(const CBaseRange& range);

    // Position of the changed range in the run's range list; not used for additions.
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }

private:
    int32_t m_index = -1;
};
