/*
 * Holds a track's own settings and owns its child records, and converts both for storage or
 * sending. The settings sit in one struct, so assignment and a successful buffer read replace them
 * as a unit. Serialize covers those settings only; the children go out through the three separate
 * Write methods, which share one template. The photocell setters enforce lower limits, and the
 * timeout limit depends on the separation stored at that moment.
 */
#include "core/model/BaseTrack.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/RecordLists.h"

#include <algorithm>
#include <utility>

namespace {

// The map itself holds the position of the walk, so nothing called inside the loop may start
// another walk over the same map.
template <typename T>
void WriteMap(CVxBuffer& buffer, CObjectMap<uint32_t, T>& map) {
    buffer.PutInt32(static_cast<int32_t>(map.GetCount()));
    for (T* record = map.GetFirst(); record != nullptr; record = map.GetNext()) {
        WriteVxObject(buffer, *record);
    }
}

// GetNext runs after the current record is gone, so stepping must not touch that record. RemoveAll
// then drops the dangling pointers.
template <typename T>
void DeleteMap(CObjectMap<uint32_t, T>& map) {
    for (T* record = map.GetFirst(); record != nullptr; record = map.GetNext()) {
        delete record;
    }
    map.RemoveAll();
}

}  // namespace

CBaseTrack::CBaseTrack() {
    // Qualified because this class's own SetName hides the base one and would set the track's
    // display name instead.
    CVxObject::SetName("track");
}

CBaseTrack::~CBaseTrack() {
    // Only the maps are walked: the sorted and derived lists point to the same records, and
    // deleting through them too would free a record twice.
    DeleteMap(m_timelineMap);
    DeleteMap(m_sectionMap);
    DeleteMap(m_trackRecordMap);
}

CBaseTrack& CBaseTrack::operator=(const CBaseTrack& other) {
    m_fields = other.m_fields;
    return *this;
}

void CBaseTrack::Exchange(CParameters& params, bool load, int keyMask) {
    if (load) {
        params.GetString("name", m_fields.name);
        params.GetString("venue", m_fields.venue);
        params.GetDouble("length", m_fields.length);
        params.GetDouble("remotestartlength", m_fields.remoteStartLength);
        int32_t value = 0;
        if (params.GetLong("photocellseparation", value)) {
            m_fields.photocellSeparation = static_cast<uint32_t>(value);
        }
        if (params.GetLong("photocelltimeout", value)) {
            m_fields.photocellTimeout = static_cast<uint32_t>(value);
        }
        params.GetByte("decimals", m_fields.decimals);
        std::string units;
        params.GetString("units", units);
        // Units map to a single flag bit, so the deleted flag survives either branch.
        if (units == "m") {
            m_fields.flags |= kMiles;
        } else {
            m_fields.flags &= static_cast<uint8_t>(~kMiles);
        }
        return;
    }
    if (keyMask & 0x001) {
        params.SetUInt("id", m_fields.id);
    }
    if (keyMask & 0x002) {
        params.SetString("name", m_fields.name);
    }
    if (keyMask & 0x004) {
        params.SetString("venue", m_fields.venue);
    }
    if (keyMask & 0x008) {
        params.SetDouble("length", m_fields.length);
    }
    if (keyMask & 0x010) {
        params.SetString("units", IsMiles() ? "m" : "k");
    }
    if (keyMask & 0x020) {
        params.SetDouble("remotestartlength", m_fields.remoteStartLength);
    }
    if (keyMask & 0x040) {
        params.SetUInt("photocellseparation", m_fields.photocellSeparation);
    }
    if (keyMask & 0x080) {
        params.SetUInt("photocelltimeout", m_fields.photocellTimeout);
    }
    if (keyMask & 0x100) {
        params.SetByte("decimals", m_fields.decimals);
    }
}

void CBaseTrack::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        const Fields& f = m_fields;
        buffer.PutUInt32(f.id).PutUInt8(f.flags).PutString(f.name).PutString(f.venue);
        buffer.PutDouble(f.length).PutDouble(f.remoteStartLength).PutUInt32(f.photocellSeparation);
        buffer.PutUInt32(f.photocellTimeout).PutUInt8(f.decimals).PutString(f.layoutFile);
        buffer.PutString(f.layoutText);
        PutTextList(buffer, f.texts);
        return;
    }
    // The copy carries the current id through the read. The sequence must mirror the writer's,
    // where the layout file precedes the layout text, unlike in the struct.
    Fields f = m_fields;
    buffer.GetUInt8(f.flags).GetString(f.name).GetString(f.venue).GetDouble(f.length);
    buffer.GetDouble(f.remoteStartLength).GetUInt32(f.photocellSeparation);
    buffer.GetUInt32(f.photocellTimeout).GetUInt8(f.decimals).GetString(f.layoutFile);
    buffer.GetString(f.layoutText);
    GetTextList(buffer, f.texts);
    if (!buffer.Failed()) {
        m_fields = std::move(f);
    }
}

void CBaseTrack::WriteTimelines(CVxBuffer& buffer) {
    WriteMap(buffer, m_timelineMap);
}

void CBaseTrack::WriteSections(CVxBuffer& buffer) {
    WriteMap(buffer, m_sectionMap);
}

void CBaseTrack::WriteTrackRecords(CVxBuffer& buffer) {
    WriteMap(buffer, m_trackRecordMap);
}

void CBaseTrack::SetPhotocellSeparation(uint32_t separation) {
    m_fields.photocellSeparation = std::max(separation, kMinPhotocellSeparation);
}

void CBaseTrack::SetPhotocellTimeout(uint32_t timeout) {
    if (timeout != 0) {
        // With a separation of 500, a timeout of 100 becomes 500; with a separation of 20 it
        // becomes 400. Set the separation first, since changing it later doesn't adjust the
        // timeout.
        timeout = std::max({timeout, kMinPhotocellTimeout, m_fields.photocellSeparation});
    }
    m_fields.photocellTimeout = timeout;
}

void CBaseTrack::SetTextAt(size_t index, const std::string& text) {
    // Setting index 3 in a list of one text grows it to four, leaving 1 and 2 empty.
    if (index >= m_fields.texts.size()) {
        m_fields.texts.resize(index + 1);
    }
    m_fields.texts[index] = text;
}
