#pragma once

#include <cstdint>

class CBaseDataCommInterface;
class CBaseEvent;
class CBaseMerge;
class CBaseRun;

// The orders in which the selectors and the event tree list records. Start times are compared
// as 64-bit values (the stored 32-bit seconds read as signed, so that "no time", 0 or -1, comes
// before every real time, and a merge after all of them), which keeps every order a strict weak
// order: runs without time, real times and merges never form a cycle.
class RecordOrder {
public:
    // The start time a merge counts with: after every run.
    static constexpr int64_t kMergeStartTime = 3000000000;

    // The kinds of record an item's id stands for, told apart by the id's kind bits.
    enum class Kind { kTrack, kEvent, kRun, kMerge };
    static Kind KindOf(uint32_t itemData);
    static bool IsEvent(uint32_t itemData) { return KindOf(itemData) == Kind::kEvent; }
    static bool IsRun(uint32_t itemData) { return KindOf(itemData) == Kind::kRun; }
    static bool IsMerge(uint32_t itemData) { return KindOf(itemData) == Kind::kMerge; }
    static bool IsTrack(uint32_t itemData) { return KindOf(itemData) == Kind::kTrack; }

    static int64_t StartTime(const CBaseRun& run);
    // Neither 0 nor -1.
    static bool HasStartTime(const CBaseRun& run);

    // One line of the run selector: a run or a merge (exactly one is set) and the event it
    // belongs to (null when the store has none).
    struct Entry {
        CBaseRun* run = nullptr;
        CBaseMerge* merge = nullptr;
        CBaseEvent* event = nullptr;

        uint32_t GetId() const;
        int64_t GetStartTime() const;
        const char* GetEventName() const;
        const char* GetName() const;
    };
    // The selector's order: in schedule mode by start time, the event's name, the entry's name
    // and its id; otherwise the event's name first, then the same.
    static bool EntryBefore(const Entry& a, const Entry& b, bool schedule);

    // The tree's order of two sibling items by their item data: tracks, then events, then runs,
    // then merges; events and tracks by name, runs by start time, merges by name, each then by
    // id. Items whose record the store lacks compare by kind and id alone. Negative, zero or
    // positive.
    static int CompareTreeItems(CBaseDataCommInterface& store, uint32_t a, uint32_t b);
};
