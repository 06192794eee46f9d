#pragma once

#include "core/foundation/BlockArray.h"
#include "core/model/PassingStore.h"
#include "server/data/DMPassing.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CDMPassingList;

// The passings an open run holds, in id order. A run of a day holds a million of them, and the
// passing file holds each already: what the run keeps of a passing is only what its placement
// gave it (timeline, competitor, transponder, calculated bits, driver, passing bits) and the
// time of day the file does not keep, 32 bytes; the rest is read back from the file's record
// when the whole passing is asked for. A passing that the file's record and those values would
// not give back exactly (a UTC offset with a part of a second, which the file keeps in whole
// seconds) is kept whole beside them.
//
// The file's record of a passing the run holds changes only through a modification, which the
// run takes again. Used on the data manager's thread.
class CDMRunPassings {
public:
    // Reads the whole passings by their position in id order, the file a piece at a time.
    class Reader {
    public:
        // `file` may be null: every passing then has only the run's values.
        Reader(const CDMRunPassings& passings, CDMPassingList* file);
        // The passing at the position (below the count). A passing whose record cannot be read
        // has only the run's values, the rest as a new passing has them.
        CDMPassing At(size_t position);
        // Whether every record asked for so far was read.
        bool IsComplete() const { return m_complete; }

    private:
        void ReadPiece(size_t position);

        const CDMRunPassings& m_passings;
        CDMPassingList* m_file;
        // The file's records from the id of the piece's first passing on.
        std::vector<CDMPassing> m_records;
        size_t m_from = 0;
        size_t m_to = 0;
        bool m_complete = true;
    };

    size_t GetCount() const { return m_held.GetCount(); }
    void Clear();
    // Room for `count` passings in all: a load takes the run's passings in one step. Throws
    // std::bad_alloc when memory runs out.
    void Reserve(size_t count) { m_held.Reserve(count); }
    // Gives back the room a load kept but did not use, but for some live passings to come.
    void Fit();

    // Takes a placed passing, in place of the one of its id where the run holds it. `asRead`:
    // the passing is the file's record with only the run's values set, and needs no test
    // whether the file gives it back.
    void Keep(const CDMPassing& passing, bool asRead = false);
    bool Contains(uint32_t id) const { return FindHeld(id) != nullptr; }
    // The whole passing of the id, as the reader gives it; none when the run does not hold it.
    std::optional<CDMPassing> Find(uint32_t id, CDMPassingList* file) const;

    // Offers every passing to `change` with the run's values (the whole passing where it is
    // kept whole; otherwise only the run's values are set), and keeps what it changes of them:
    // it may change only the competitor and the driver. The positions of the passings it
    // changed, in id order.
    std::vector<size_t> Update(const std::function<bool(CDMPassing&)>& change);

private:
    // What the run keeps of a passing the file's record gives back whole.
    struct Held {
        int64_t timeOfDay = 0;
        uint32_t id = 0;
        // What the placement gave the passing.
        uint32_t timeline = 0;
        uint32_t competitor = 0;
        uint32_t transponder = 0;
        uint32_t calculatedBits = 0;
        uint8_t driver = 0;
        uint8_t passingBits = 0;
        // The passing is kept whole in m_whole.
        uint8_t whole = 0;

        uint32_t GetId() const { return id; }
    };
    static_assert(sizeof(Held) == 32);

    // The position of the first held passing whose id is not below the id.
    size_t LowerBound(uint32_t id) const;
    // The held passing of the id, or null.
    const Held* FindHeld(uint32_t id) const;
    // Keeps the held passing in place of the one of its id.
    void PutHeld(const Held& held);

    static Held Take(const CDMPassing& passing);
    // The run's values on a passing of the file's record (or on an empty one).
    static void Apply(const Held& held, CDMPassing& passing);
    // Whether the file's record of the passing with the run's values gives it back whole.
    static bool FileGivesBack(const CDMPassing& passing);
    // The whole passing of `held`, from the file's record where it is not kept whole (null when
    // the record could not be read).
    CDMPassing Whole(const Held& held, const CDMPassing* record) const;

    // In id order, in one array: a run's million passings are loaded in id order, and fault in
    // a few huge pages rather than a page for every 128 of them.
    CBlockArray<Held> m_held;
    // The passings the file's record does not give back.
    CPassingStore<CDMPassing> m_whole;
};
