/*
 * Sorts records for the run selector and the event tree. Both comparisons work through a chain of
 * keys, where a later key counts only if the earlier ones tie, and end with the id. The tree's
 * comparison takes bare ids, reads the kind from their top bits and looks the records up in the
 * store on each call, so its result follows the store's current contents.
 */
#include "console/controls/RecordOrder.h"

#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTrack.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kEventBit = 0x80000000;
constexpr uint32_t kRunBit = 0x40000000;
constexpr uint32_t kMergeBit = 0x20000000;

template <typename T>
int Compare(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Byte-wise, as the names travel in UTF-8.
int CompareNames(const char* a, const char* b) {
    const int result = std::strcmp(a, b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int CompareNames(const std::string& a, const std::string& b) {
    return CompareNames(a.c_str(), b.c_str());
}

template <typename T, typename Less>
int CompareRecords(const T* a, const T* b, Less compare) {
    // A single null record comes first: with only a missing, Compare(false, true) gives -1. Two
    // nulls tie, which leaves the decision to the caller's id comparison.
    if (a == nullptr || b == nullptr) {
        return Compare(a != nullptr, b != nullptr);
    }
    return compare(*a, *b);
}

}  // namespace

RecordOrder::Kind RecordOrder::KindOf(uint32_t itemData) {
    // The bits are tested from the highest down and the first one set decides: 0xC0000001 counts
    // as an event. An id with none of the three is a track.
    if ((itemData & kEventBit) != 0) {
        return Kind::kEvent;
    }
    if ((itemData & kRunBit) != 0) {
        return Kind::kRun;
    }
    if ((itemData & kMergeBit) != 0) {
        return Kind::kMerge;
    }
    return Kind::kTrack;
}

int64_t RecordOrder::StartTime(const CBaseRun& run) {
    // The signed 32-bit step turns a stored 0xFFFFFFFF into -1, which HasStartTime tests for. The
    // largest possible result, 2147483647, stays below kMergeStartTime.
    return static_cast<int32_t>(run.GetDateTime());
}

bool RecordOrder::HasStartTime(const CBaseRun& run) {
    const int64_t time = StartTime(run);
    return time != 0 && time != -1;
}

uint32_t RecordOrder::Entry::GetId() const {
    return run != nullptr ? run->GetId() : merge->GetId();
}

int64_t RecordOrder::Entry::GetStartTime() const {
    return run != nullptr ? StartTime(*run) : kMergeStartTime;
}

const char* RecordOrder::Entry::GetEventName() const {
    return event != nullptr ? event->GetEventName().c_str() : "";
}

const char* RecordOrder::Entry::GetName() const {
    return run != nullptr ? run->GetRunName().c_str() : merge->GetName().c_str();
}

// Take a run of event "B" at time 100 and one of event "A" at 200: schedule mode puts the "B" run
// first by time, the other mode the "A" run by event name. An entry without an event has an empty
// event name, which sorts before any other.
bool RecordOrder::EntryBefore(const Entry& a, const Entry& b, bool schedule) {
    int result = 0;
    if (!schedule) {
        result = CompareNames(a.GetEventName(), b.GetEventName());
    }
    if (result == 0) {
        result = Compare(a.GetStartTime(), b.GetStartTime());
    }
    if (result == 0 && schedule) {
        result = CompareNames(a.GetEventName(), b.GetEventName());
    }
    if (result == 0) {
        result = CompareNames(a.GetName(), b.GetName());
    }
    if (result == 0) {
        result = Compare(a.GetId(), b.GetId());
    }
    return result < 0;
}

int RecordOrder::CompareTreeItems(CBaseDataCommInterface& store, uint32_t a, uint32_t b) {
    const Kind kindA = KindOf(a);
    const Kind kindB = KindOf(b);
    if (kindA != kindB) {
        // The order of the enumerators in Kind is the order of the kinds in the tree, so
        // rearranging them rearranges the siblings.
        return Compare(static_cast<int>(kindA), static_cast<int>(kindB));
    }
    // An item whose record is missing sorts before those that have one, so that the order
    // stays transitive when the store lost a record before its item went.
    int result = 0;
    switch (kindA) {
        case Kind::kTrack:
            result = CompareRecords(store.FindTrack(a), store.FindTrack(b),
                                    [](const CBaseTrack& x, const CBaseTrack& y) {
                                        return CompareNames(x.GetName(), y.GetName());
                                    });
            break;
        case Kind::kEvent:
            result = CompareRecords(store.FindEvent(a), store.FindEvent(b),
                                    [](const CBaseEvent& x, const CBaseEvent& y) {
                                        return CompareNames(x.GetEventName(), y.GetEventName());
                                    });
            break;
        case Kind::kRun:
            result = CompareRecords(store.FindRun(a), store.FindRun(b),
                                    [](const CBaseRun& x, const CBaseRun& y) {
                                        return Compare(StartTime(x), StartTime(y));
                                    });
            break;
        case Kind::kMerge:
            result = CompareRecords(store.FindMerge(a), store.FindMerge(b),
                                    [](const CBaseMerge& x, const CBaseMerge& y) {
                                        return CompareNames(x.GetName(), y.GetName());
                                    });
            break;
    }
    // Records with equal names or start times fall back to their ids, so only identical ids
    // compare as equal.
    return result != 0 ? result : Compare(a, b);
}
