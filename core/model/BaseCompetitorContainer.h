#pragma once

#include "core/foundation/ObjectMap.h"
#include "core/foundation/ObjectVector.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

class CBaseCompetitor;
class CVxBuffer;

// The competitors of an event or a run by id, owned, with indexes from transponder numbers and
// registrations to competitors. The indexes follow every change the container makes, one
// competitor at a time, so that a list of many competitors changed one by one stays cheap. The
// changed and removed lists hold the competitors that the message being applied added, modified
// or removed, while the owner is told of them.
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

    // The competitor with the lowest id of those with that registration; null when none.
    CBaseCompetitor* FindByRegistration(const std::string& registration) const;
    // The competitor indexed under the transponder number; null for 0, 0xFFFFFFFF and numbers
    // not in the index. Of several competitors with one number, the one with the highest id.
    CBaseCompetitor* FindByTransponder(uint32_t number) const;
    // Enters each of the competitor's set transponder numbers (the low 29 bits) into the index.
    // Codes 0 and 0xFFFFFFFF are unset and never entered. Whether any number was entered.
    bool IndexTransponders(CBaseCompetitor* competitor);
    // Indexes the transponders of every competitor held, and nothing else.
    void RebuildTransponderIndex();

    // A 32-bit count, then each competitor's buffer form in id order. It walks the competitors
    // with their own cursor.
    void WriteCompetitors(CVxBuffer& buffer);

protected:
    // Holds the new competitor (owned) under its id, which no held competitor has, and indexes it.
    void AddCompetitor(CBaseCompetitor* competitor);
    // Takes a held competitor out of the indexes before its indexed fields change, and enters it
    // again after. A competitor leaving the map leaves both indexes before it is deleted.
    void Unindex(CBaseCompetitor* competitor);
    void Index(CBaseCompetitor* competitor);
    void UnindexTransponders(CBaseCompetitor* competitor);
    void UnindexRegistration(CBaseCompetitor* competitor);

    CObjectMap<uint32_t, CBaseCompetitor> m_competitors;  // owned
    CObjectVector<CBaseCompetitor> m_changed;
    CObjectVector<CBaseCompetitor> m_removed;

private:
    // Every competitor entered under each number; almost always one.
    std::unordered_multimap<uint32_t, CBaseCompetitor*> m_transponderIndex;
    // A registration and the id of its competitor; a probe looks one up without a copy of the
    // text.
    struct RegistrationKey {
        std::string registration;
        uint32_t id;
    };
    struct RegistrationProbe {
        std::string_view registration;
        uint32_t id;
    };
    // By registration, then id, with one three-way comparison of the texts at each step.
    struct RegistrationOrder {
        using is_transparent = void;
        static bool Less(std::string_view a, uint32_t aId, std::string_view b, uint32_t bId) {
            const int order = a.compare(b);
            return order < 0 || (order == 0 && aId < bId);
        }
        bool operator()(const RegistrationKey& a, const RegistrationKey& b) const {
            return Less(a.registration, a.id, b.registration, b.id);
        }
        bool operator()(const RegistrationKey& a, const RegistrationProbe& b) const {
            return Less(a.registration, a.id, b.registration, b.id);
        }
        bool operator()(const RegistrationProbe& a, const RegistrationKey& b) const {
            return Less(a.registration, a.id, b.registration, b.id);
        }
    };

    // By registration, then id: the first entry of a registration has the lowest id.
    std::map<RegistrationKey, CBaseCompetitor*, RegistrationOrder> m_registrationIndex;
};
