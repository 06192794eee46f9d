#pragma once

#include "core/foundation/VxObject.h"
#include "core/model/BaseFrameHeaderInfo.h"
#include "core/model/FrameBlockFields.h"

#include <cstdint>
#include <vector>

// A frame block: a run of recorded image lines with their encoded image and one 32-byte header
// per line. The line headers are built from the header bytes, with the block's clock offsets.
class CBaseFrameData : public CVxObject, public CFrameBlockFields {
public:
    explicit CBaseFrameData(uint32_t blockId = 0);
    ~CBaseFrameData() override;
    // A copy takes every field and builds its line headers.
    CBaseFrameData(const CBaseFrameData& other);
    CBaseFrameData(CBaseFrameData&& other);
    // Assignment takes every field but the spare time, which stays the target's own, takes the
    // sensor kind and builds the line headers again.
    CBaseFrameData& operator=(const CBaseFrameData& other);
    CBaseFrameData& operator=(CBaseFrameData&& other);

    // The record has no parameter form.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // The same form both ways. A read leaves no line headers: the block the viewer keeps builds
    // them when it is assigned the block read. A short read sets the buffer's error flag and
    // leaves the fields unusable.
    void Serialize(CVxBuffer& buffer, bool read) override;

    // One header for each whole 32 bytes of the header bytes; a shorter rest is ignored.
    void BuildLineHeaders();
    const std::vector<CBaseFrameHeaderInfo>& GetLineHeaders() const { return m_lineHeaders; }

    // UTC start is neither 0 nor no time.
    bool HasUtc() const;
    // The chosen clock's start plus its offset (an offset of no time counts as 0); no time when
    // the start is none or the sum does not fit.
    int64_t StartTime(bool useUtc) const;
    int64_t BlockTime() const { return StartTime(HasUtc()); }
    // The time lies between the chosen clock's start and end, both included, whichever way the
    // line times run; never when either end is no time.
    bool Contains(bool useUtc, int64_t time) const;

    // Below 2 the lines come from a line sensor, else from a frame sensor. Not transmitted.
    uint32_t sensorKind = 1;

private:
    template <typename Other>
    void Assign(Other&& other);

    std::vector<CBaseFrameHeaderInfo> m_lineHeaders;
};
