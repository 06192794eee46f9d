#pragma once

#include "core/foundation/LargeBlockAllocator.h"
#include "core/foundation/ObjectVector.h"
#include "core/model/BasePassing.h"
#include "core/model/ModifyPassing.h"
#include "core/model/ModifyVector.h"
#include "core/model/PassingStore.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CBaseDataCommInterface;
class CBaseModule;
class CMessage;
class CPassingsSubject;

// The passings of one owner by passing id, with the owner's pending new and changed passings.
// The owner is a passings subject: a run (its passings, asked for when a window first shows the
// run) or the data store (the passings of all runs the console receives). The list applies the
// data manager's passing messages and has the owner notify its observers; it sends the owner's
// pending passings.
//
// A passing that arrives again under an id already stored is read into the stored passing, so
// that observers holding it from an earlier notification keep a valid record.
//
// Used on the thread that owns the owner.
class CPassingList {
public:
    // None of the three is owned; the owner gives the run id and the use-UTC flag.
    CPassingList(CBaseModule* module, CBaseDataCommInterface* dataStore, CPassingsSubject* owner);
    virtual ~CPassingList();
    CPassingList(const CPassingList&) = delete;
    CPassingList& operator=(const CPassingList&) = delete;

    // A reply with the owner's passings (0x0070, notified as a reload) or new passings (0x0071,
    // notified as additions), read from after the run id. Passings of the type consoles do not
    // keep are dropped. A short or corrupt message is logged; the passings before the fault are
    // kept and notified. A reply of the owner's passings is not readable afterwards: a long
    // one gives back the pages it has been read from as it is read.
    void OnPassings(CMessage& message);
    // Changed passings (0x0072), read from after the run id: additions for ids not stored, then
    // modifications, each notified with its list.
    void OnPassingsModified(CMessage& message);
    // Sends the pending additions in one 0x0071 and the pending modifications in one 0x0072,
    // then drops them. Without an owner nothing is sent and the pending passings stay. The
    // request number is not used.
    void CommitChanges(int64_t requestNumber);
    // Drops the pending additions and modifications unsent; the stored passings stay.
    void DiscardChanges() { m_pending.ClearAll(); }

    // A new passing (id 0), queued as an addition; the caller fills it in place.
    CModifyPassing* NewPassing();
    // A copy of the stored passing, queued as a modification; null when the id is not stored.
    CModifyPassing* ModifyPassing(uint32_t passingId);

    // Deletes every stored passing.
    void DeleteAll();
    // Empties the vector, then fills it in ascending id order with every stored passing
    // (competitorId 0xFFFFFFFF) or with those of the competitor.
    void GetPassings(CObjectVector<CBasePassing>& passings, uint32_t competitorId);
    CBasePassing* Lookup(uint32_t passingId) const;
    size_t GetCount() const { return m_passings.GetCount(); }
    // Walk in ascending id order.
    CBasePassing* GetFirst() {
        m_next = 0;
        return GetNext();
    }
    CBasePassing* GetNext() {
        return m_next < m_passings.GetCount() ? &m_passings[m_next++] : nullptr;
    }

private:
    // Reads one passing (id and binary form) and stores it: in place when its id is stored,
    // otherwise as a new passing. Returns the stored passing and whether it is new, or null when
    // the buffer ran short or the passing is of a type not kept (dropNotKept).
    CBasePassing* ReadPassing(CMessage& message, bool dropNotKept, bool& added);
    void ReportCorrupt(const CMessage& message, uint32_t applied);
    // Reads `count` passings (fewer when the message fails, which is reported) and sorts them
    // into the new and the changed ones (where the lists are given). `giveBack`: the message is
    // not read again, and a large one gives back the pages it has been read from as it goes.
    void ReadPassings(CMessage& message, uint32_t count, bool dropNotKept,
                      CObjectVector<CBasePassing>* added, CObjectVector<CBasePassing>* modified,
                      bool giveBack = false);
    void Send(uint16_t id, CObjectVector<CModifyPassing>& passings);
    // Stores the read passing under its id, or reads it into the stored one, keeping the
    // competitor index in step; the stored passing.
    CBasePassing* Store(uint32_t id, const CBasePassing& read, bool& added);
    // Makes the competitor index when it is first asked for.
    void IndexCompetitors();

    CBaseModule* m_module;
    CBaseDataCommInterface* m_dataStore;
    CPassingsSubject* m_owner;
    // A run of a day holds a million passings: each is held once, by value, in id order. Its
    // largest blocks, 131,072 passings of 80 bytes, are 10 MB: five whole huge pages, mapped
    // and faulted in at once, where a first touch of each small page of 80 MB is dear.
    static constexpr size_t kLargestPassingBlock = 131072;
    CPassingStore<CBasePassing, kLargestPassingBlock, CLargeBlockAllocator<CBasePassing>>
        m_passings;
    // Each competitor's passing ids in ascending order. Only a list asked for a competitor's
    // passings keeps it (the result manager's runs never are), from the first such question on.
    std::unordered_map<uint32_t, std::vector<uint32_t>> m_byCompetitor;
    bool m_competitorsIndexed = false;
    size_t m_next = static_cast<size_t>(-1);  // the walk's next index
    CModifyVector<CBasePassing, CModifyPassing> m_pending;
};
