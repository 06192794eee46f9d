#pragma once

#include "core/model/BaseRange.h"

#include <cstdint>

class CVxBuffer;

// A stretch of the passing file that belongs to a run, as the data manager keeps it in the
// run's range list. Its message form is the three 32-bit values (first, last, opened at), read
// and written alike through Serialize; its stored form is ReadStored/WriteStored.
class CDMRange : public CBaseRange {
public:
    // The two passing ids; opened at 0.
    explicit CDMRange(uint32_t first = kOpen, uint32_t last = kOpen);
    ~CDMRange() override;
    CDMRange(const CDMRange&) = default;
    CDMRange& operator=(const CDMRange&) = default;

    // A range as DM_AddRange carries it, opened now (the server's clock, whole seconds); false
    // and unchanged when the buffer ends early.
    bool ReadAdded(CVxBuffer& buffer);
    // The last passing is not known yet: later passings still belong to the stretch.
    bool IsOpen() const { return GetLast() == kOpen; }
};
