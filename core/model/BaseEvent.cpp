/*
 * Converts an event between its fields and three outside forms: keyed parameters, the binary
 * buffer and XML attributes. Exchange splits into a load, which ignores the key mask, and a store,
 * which writes just the keys the mask selects. Of the three forms, only the buffer carries the
 * flags and the detail lines. GetDetailNumber takes its number from one of those lines.
 */
#include "core/model/BaseEvent.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/RecordLists.h"

#include <utility>

namespace {

// The value passes through a signed 32-bit read and is cast back, so ids above 0x7FFFFFFF keep
// their bits: -1 becomes 0xFFFFFFFF, which is kNoId. When GetLong reports failure the target keeps
// its value.
void LoadNumber(const CParameters& params, const char* key, uint32_t& target) {
    int32_t value = 0;
    if (params.GetLong(key, value)) {
        target = static_cast<uint32_t>(value);
    }
}

}  // namespace

CBaseEvent::CBaseEvent() {
    SetName("event");
    // One clock reading serves both dates, so a new event starts and ends on the same second.
    const auto now = static_cast<uint32_t>(GetCurrentTimeSeconds());
    m_fields.startDate = now;
    m_fields.endDate = now;
}

CBaseEvent::~CBaseEvent() = default;

CBaseEvent& CBaseEvent::operator=(const CBaseEvent& other) {
    if (this != &other) {
        m_fields = other.m_fields;
    }
    return *this;
}

void CBaseEvent::Exchange(CParameters& params, bool load, int keyMask) {
    if (load) {
        LoadParameters(params);
    } else {
        // The default mask of -1 turns into 0xFFFFFFFF here, which selects every key.
        StoreParameters(params, static_cast<uint32_t>(keyMask));
    }
}

void CBaseEvent::LoadParameters(const CParameters& params) {
    LoadNumber(params, "id", m_fields.id);
    LoadNumber(params, "startdate", m_fields.startDate);
    LoadNumber(params, "enddate", m_fields.endDate);
    LoadNumber(params, "trackid", m_fields.trackId);
    LoadNumber(params, "parentid", m_fields.parentId);
    params.GetString("name", m_fields.name);
    params.GetString("shortname", m_fields.shortName);
    params.GetString("description", m_fields.description);
}

void CBaseEvent::StoreParameters(CParameters& params, uint32_t keyMask) const {
    if (keyMask & 0x1) {
        params.SetUInt("id", m_fields.id);
    }
    if (keyMask & 0x2) {
        params.SetString("name", m_fields.name);
    }
    if (keyMask & 0x4) {
        params.SetString("description", m_fields.description);
    }
    if (keyMask & 0x8) {
        params.SetString("shortname", m_fields.shortName);
    }
    if (keyMask & 0x10) {
        params.SetUInt("startdate", m_fields.startDate);
    }
    if (keyMask & 0x20) {
        params.SetUInt("enddate", m_fields.endDate);
    }
    if (keyMask & 0x40) {
        params.SetUInt("trackid", m_fields.trackId);
    }
    if (keyMask & 0x80) {
        params.SetUInt("parentid", m_fields.parentId);
    }
}

void CBaseEvent::Serialize(CVxBuffer& buffer, bool read) {
    if (!read) {
        const Fields& f = m_fields;
        buffer.PutUInt32(f.id).PutUInt8(f.flags).PutUInt32(f.trackId).PutUInt32(f.parentId);
        buffer.PutString(f.name).PutString(f.shortName).PutString(f.description);
        buffer.PutUInt32(f.startDate).PutUInt32(f.endDate);
        PutTextList(buffer, f.detailLines);
        return;
    }
    // Starts from the current fields because the id is not read here; an empty Fields would reset
    // it to kNoId when moved back below.
    Fields f = m_fields;
    buffer.GetUInt8(f.flags).GetUInt32(f.trackId).GetUInt32(f.parentId);
    buffer.GetString(f.name).GetString(f.shortName).GetString(f.description);
    buffer.GetUInt32(f.startDate).GetUInt32(f.endDate);
    GetTextList(buffer, f.detailLines);
    // One check after the last read covers the whole record, so the fields are replaced together
    // or not at all.
    if (!buffer.Failed()) {
        m_fields = std::move(f);
    }
}

void CBaseEvent::SerializeXml(CXmlDocument& document, bool load) {
    if (load) {
        m_fields.name = document.GetAttributeUtf8("name");
        if (document.FindAttribute(u"description")) {
            m_fields.description = document.GetAttributeUtf8("description");
        }
        return;
    }
    document.SetAttributeUtf8("name", m_fields.name);
    if (!m_fields.description.empty()) {
        document.SetAttributeUtf8("description", m_fields.description);
    }
}

std::string CBaseEvent::GetDetailLine(size_t index) const {
    return index < m_fields.detailLines.size() ? m_fields.detailLines[index] : std::string();
}

int32_t CBaseEvent::GetDetailNumber() const {
    // kNumberLine is 3, so a list of three lines or fewer gives the empty text, just as an empty
    // fourth line does, and both lead to the default.
    const std::string line = GetDetailLine(kNumberLine);
    return line.empty() ? kDefaultDetailNumber : ParseInt(line);
}
