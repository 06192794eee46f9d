/*
 * Keeps a camera block's fields together with the line headers decoded from its headerBytes.
 * Serialize moves the fields and, after a read, leaves the decoded list empty, so BuildLineHeaders
 * must run before the headers can be used. Copying, moving and assigning decode the list again
 * from the bytes taken over. The time queries use either the RTC or the UTC times, as the caller
 * chooses.
 */
#include "core/model/BaseFrameData.h"

#include "core/foundation/Languages.h"
#include "core/model/WireFieldWalk.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

// Reads a record's fixed-size fields straight from bytes that the caller has checked hold the
// whole record, in the little-endian form CVxBuffer reads: a block's line headers are read by the
// thousand.
class CFixedFieldReader {
public:
    explicit CFixedFieldReader(const uint8_t* at) : m_at(at) {}

    template <typename T>
    void operator()(T& value) {
        static_assert(std::is_arithmetic_v<T>, "only fixed-size fields");
        // A field in packed bytes may not be aligned for its type, so it is copied rather than
        // read through a cast pointer. The bytes are not swapped, which needs a little-endian
        // host.
        std::memcpy(&value, m_at, sizeof value);
        m_at += sizeof value;
    }
    const uint8_t* At() const { return m_at; }

private:
    const uint8_t* m_at;
};

}  // namespace

CBaseFrameData::CBaseFrameData(uint32_t id) {
    blockId = id;
    cameraName = CLanguages::CurrentText("lgLabel_Camera");
}

CBaseFrameData::~CBaseFrameData() = default;

CBaseFrameData::CBaseFrameData(const CBaseFrameData& other)
    : CVxObject(other), CFrameBlockFields(other), sensorKind(other.sensorKind) {
    BuildLineHeaders();
}

// Each std::move hands over a base part only, so sensorKind can still be read from other
// afterwards.
CBaseFrameData::CBaseFrameData(CBaseFrameData&& other)
    : CVxObject(std::move(other)),
      CFrameBlockFields(std::move(other)),
      sensorKind(other.sensorKind) {
    BuildLineHeaders();
}

CBaseFrameData& CBaseFrameData::operator=(const CBaseFrameData& other) {
    if (this != &other) {
        Assign(other);
    }
    return *this;
}

CBaseFrameData& CBaseFrameData::operator=(CBaseFrameData&& other) {
    if (this != &other) {
        Assign(std::move(other));
    }
    return *this;
}

template <typename Other>
void CBaseFrameData::Assign(Other&& other) {
    // Assigning the fields would replace spareTime, so this block's own value is set aside and put
    // back.
    const int64_t keptSpareTime = spareTime;
    static_cast<CFrameBlockFields&>(*this) =
        static_cast<std::conditional_t<std::is_lvalue_reference_v<Other>, const CFrameBlockFields&,
                                       CFrameBlockFields&&>>(other);
    spareTime = keptSpareTime;
    sensorKind = other.sensorKind;
    BuildLineHeaders();
}

void CBaseFrameData::Exchange(CParameters&, bool, int) {}

void CBaseFrameData::Serialize(CVxBuffer& buffer, bool read) {
    // The cast limits the walk to the base's fields; sensorKind belongs to this class and does not
    // travel.
    SerializeWireFields(static_cast<CFrameBlockFields&>(*this), buffer, read);
    if (read) {
        // The headers of what was there before are no longer this block's.
        m_lineHeaders.clear();
    }
}

void CBaseFrameData::BuildLineHeaders() {
    m_lineHeaders.clear();
    // The division drops an incomplete header at the end: bytes for two and a half headers give 2.
    const size_t count = headerBytes.size() / CBaseFrameHeaderInfo::kSize;
    if (count == 0) {
        return;
    }
    m_lineHeaders.reserve(count);
    const uint8_t* at = headerBytes.data();
    for (size_t index = 0; index < count; ++index, at += CBaseFrameHeaderInfo::kSize) {
        CFixedFieldReader reader(at);
        m_lineHeaders.emplace_back(static_cast<uint32_t>(index), rtcOffset, utcOffset)
            .WireFields(reader);
        // WireFields must consume exactly kSize bytes, or fields and header size have drifted
        // apart.
        assert(reader.At() == at + CBaseFrameHeaderInfo::kSize);
    }
}

bool CBaseFrameData::HasUtc() const {
    return IsSetCameraTime(utcStart);
}

int64_t CBaseFrameData::StartTime(bool useUtc) const {
    return useUtc ? OffsetCameraTime(utcStart, utcOffset) : OffsetCameraTime(rtcStart, rtcOffset);
}

bool CBaseFrameData::Contains(bool useUtc, int64_t time) const {
    // These are the stored times, without the offset that StartTime applies, so the time passed in
    // must be on the same basis.
    const int64_t start = useUtc ? utcStart : rtcStart;
    const int64_t end = useUtc ? utcEnd : rtcEnd;
    if (start == kNoCameraTime || end == kNoCameraTime) {
        return false;
    }
    // Start and end may come in either order and both count as inside: start 50 and end 20 contain
    // 20, 35 and 50.
    return std::min(start, end) <= time && time <= std::max(start, end);
}
