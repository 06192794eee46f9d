#pragma once

#include "core/model/ObjectMap.h"
#include "core/model/ObjectVector.h"

#include <cstdint>
#include <map>
#include <string>

class CBaseCompetitor;
class CVxBuffer;

// The competitors of an event or a run by id, owned, with an index from transponder numbers
// to competitors. The changed and removed lists hold the competitors that the message being
// applied added, modified or removed, while the owner is told of them.
class CBaseCompetitorContainer {
public:
    CBaseCompetitorContainer();
    // Deletes every competitor.
    virtual ~CBaseCompetitorContainer();
    CBaseCompetitorContainer(const CBaseCompetitorContainer&) = delete;
    CBaseCompetitorContainer& operator=(const CBaseCompetitorContainer&) = delete;

    // The competitors in ascending id order (lookup by id, walks).
    CObjectMap<uint32_t, CBaseCompetitor>& GetCompetitors() { return m_competitors; }
    CBaseCompetitor* Lookup(uint32_t id) const { return m_competitors.Lookup(id); }
    // Meaningful during the owner's notification.
    CObjectVector<CBaseCompetitor>& GetChanged() { return m_changed; }
    CObjectVector<CBaseCompetitor>& GetRemoved() { return m_removed; }

    // The first competitor in id order with that registration; null when none. It walks the
    // competitors with their own cursor.
    CBaseCompetitor* FindByRegistration(const std::string& registration);
    // The competitor indexed under the transponder number; null for 0, 0xFFFFFFFF and numbers
    // not in the index.
    CBaseCompetitor* FindByTransponder(uint32_t number) const;
    // Enters each of the competitor's set transponder numbers (the low 29 bits) into the index,
    // replacing an earlier entry of the same number. Codes 0 and 0xFFFFFFFF are unset and never
    // entered. Whether any number was entered.
    bool IndexTransponders(CBaseCompetitor* competitor);
    // Indexes every competitor in ascending id order: of two competitors with one number, the
    // one with the higher id wins. It walks the competitors with their own cursor.
    void RebuildTransponderIndex();

    // A 32-bit count, then each competitor's buffer form in id order. It walks the competitors
    // with their own cursor.
    void WriteCompetitors(CVxBuffer& buffer);

protected:
    CObjectMap<uint32_t, CBaseCompetitor> m_competitors;  // owned
    CObjectVector<CBaseCompetitor> m_changed;
    CObjectVector<CBaseCompetitor> m_removed;

private:
    std::map<uint32_t, CBaseCompetitor*> m_transponderIndex;
};
